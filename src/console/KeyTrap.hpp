// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The four trapped function keys (F1, F2, F5, F10): a handler each, enabled
// or disabled. A press of an enabled one never reaches the polls: it is held
// here and fires at the next check point.
#include <any>
#include <array>
#include <deque>
#include <optional>

#include "console/Failure.hpp"

namespace talverno::console {

class KeyTrap {
 public:
  void bind(TrapKey key, std::any handler) { entry(key).handler = std::move(handler); }
  void enable(TrapKey key) { entry(key).enabled = true; }
  // Disabling also drops a press that has not fired yet.
  void disable(TrapKey key);
  bool enabled(TrapKey key) const { return entries_[index(key)].enabled; }
  const std::any& handler(TrapKey key) const { return entries_[index(key)].handler; }

  // A press of the key; false when the trap is disabled (the key is ordinary).
  bool press(TrapKey key);
  bool hasPending() const { return !pending_.empty(); }
  std::optional<TrapKey> takePending();
  // F10 when it is pending, leaving any other press pending (inside a motor
  // move, where only the exit may act).
  std::optional<TrapKey> takePendingExit();

 private:
  struct Entry {
    std::any handler;
    bool enabled = false;
  };
  static std::size_t index(TrapKey key) { return static_cast<std::size_t>(key); }
  Entry& entry(TrapKey key) { return entries_[index(key)]; }

  std::array<Entry, kTrapKeyCount> entries_{};
  std::deque<TrapKey> pending_;
};

}  // namespace talverno::console
