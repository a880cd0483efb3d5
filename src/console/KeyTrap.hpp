// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The four trapped function keys (F1, F2, F5, F10), enabled or disabled. A
// press of an enabled one never reaches the polls: it is held here and fires
// at the next check point. What a key leads to is the session's business.
#include <array>
#include <deque>
#include <optional>

#include "console/Failure.hpp"

namespace talverno::console {

// Inside a motor move only the exit acts, and in a run's index the
// completion (F2) too, which goes on from where the move stopped; F1 waits
// for the move's end, so that its help never starts a run again away from
// the run's reference.
constexpr bool actsInsideMove(TrapKey key, bool runIndex) {
  return key == TrapKey::F10 || (runIndex && key == TrapKey::F2);
}

class KeyTrap {
 public:
  void enable(TrapKey key) { enabled_[index(key)] = true; }
  // Disabling also drops a press that has not fired yet.
  void disable(TrapKey key);
  bool enabled(TrapKey key) const { return enabled_[index(key)]; }

  // A press of the key; false when the trap is disabled (the key is ordinary).
  bool press(TrapKey key);
  bool hasPending() const { return !pending_.empty(); }
  // The press that fires now: the first one, abandoning the rest; inside a
  // move the first that acts there (see actsInsideMove), leaving the others
  // pending.
  std::optional<TrapKey> takePending(bool insideMove = false, bool runIndex = false);

 private:
  static std::size_t index(TrapKey key) { return static_cast<std::size_t>(key); }

  std::array<bool, kTrapKeyCount> enabled_{};
  std::deque<TrapKey> pending_;
};

}  // namespace talverno::console
