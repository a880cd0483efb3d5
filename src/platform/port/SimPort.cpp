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
    // The table moves only once the gears bear: the gap closes first.
    const long lash = backlashSteps_ * amount;
    gap_ += clockwise ? -amount : amount;
    if (gap_ > 0) gap_ = 0;
    if (gap_ < -lash) gap_ = -lash;
  }
  last_ = byte;
}

}  // namespace talverno::platform
