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

}  // namespace talverno::console
