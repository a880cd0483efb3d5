// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A simulated L297: follows enable, direction, half/full and the rising
// edges of the clock, and keeps the motor position in half steps.
#include <cstdint>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

class SimPort : public PortDevice {
 public:
  void write(std::uint8_t byte) override;
  bool simulated() const override { return true; }
  std::optional<long> motorHalfSteps() const override { return position_; }
  // Half steps from the start, positive counter-clockwise.
  long positionHalfSteps() const { return position_; }
  long pulses() const { return pulses_; }

 private:
  std::uint8_t last_ = 0;
  long position_ = 0;
  long pulses_ = 0;
};

}  // namespace talverno::platform
