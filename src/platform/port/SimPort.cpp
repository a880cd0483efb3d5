// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/port/SimPort.hpp"

namespace talverno::platform {

void SimPort::write(std::uint8_t byte) {
  const bool enabled = byte & 1, clockwise = byte & 2, half = byte & 4;
  const bool rising = (byte & 8) && !(last_ & 8);
  if (enabled && rising) {
    const int amount = half ? 1 : 2;
    position_ += clockwise ? -amount : amount;
    ++pulses_;
  }
  last_ = byte;
}

}  // namespace talverno::platform
