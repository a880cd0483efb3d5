// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/KeyTrap.hpp"

#include <algorithm>

namespace talverno::console {

// Holds presses of enabled trap keys in order of arrival until one is taken. Since disabling a key
// also removes its presses, the queue holds enabled keys only and takePending need not check.
void KeyTrap::disable(TrapKey key) {
  enabled_[index(key)] = false;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), key), pending_.end());
}

bool KeyTrap::press(TrapKey key) {
  if (!enabled(key)) return false;
  pending_.push_back(key);
  return true;
}

std::optional<TrapKey> KeyTrap::takePending(bool insideMove, bool runIndex) {
  const auto first = insideMove ? std::find_if(pending_.begin(), pending_.end(),
                                               [runIndex](TrapKey k) { return actsInsideMove(k, runIndex); })
                                : pending_.begin();
  // The queue is untouched here, so an F1 held during a move can fire later.
  if (first == pending_.end()) return std::nullopt;
  const TrapKey key = *first;
  pending_.clear();  // the press that fires abandons everything else
  return key;
}

}  // namespace talverno::console
