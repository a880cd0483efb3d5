// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/KeyTrap.hpp"

#include <algorithm>

namespace talverno::console {

void KeyTrap::disable(TrapKey key) {
  entry(key).enabled = false;
  pending_.erase(std::remove(pending_.begin(), pending_.end(), key), pending_.end());
}

bool KeyTrap::press(TrapKey key) {
  if (!enabled(key)) return false;
  pending_.push_back(key);
  return true;
}

std::optional<TrapKey> KeyTrap::takePending() {
  if (pending_.empty()) return std::nullopt;
  TrapKey key = pending_.front();
  pending_.clear();  // the first press abandons everything else
  return key;
}

std::optional<TrapKey> KeyTrap::takePendingExit() {
  if (std::find(pending_.begin(), pending_.end(), TrapKey::F10) == pending_.end()) return std::nullopt;
  pending_.clear();
  return TrapKey::F10;
}

}  // namespace talverno::console
