// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A simulated L297: follows enable, direction, half/full and the rising
// edges of the clock, and keeps the motor position in half steps.
#include <cstdint>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

class SimPort : public PortDevice {
 public:
  SimPort() = default;
  // A board with a table behind gears that lag the motor by `backlashSteps`
  // steps (of the mode of each step) after every reversal; the gears start
  // bearing on the counter-clockwise side.
  explicit SimPort(long backlashSteps) : hasTable_(true), backlashSteps_(backlashSteps) {}
  void write(std::uint8_t byte) override;
  bool simulated() const override { return true; }
  std::optional<long> motorHalfSteps() const override { return position_; }
  std::optional<long> tableHalfSteps() const override {
    return hasTable_ ? std::optional<long>(position_ - gap_) : std::nullopt;
  }
  // Half steps from the start, positive counter-clockwise.
  long positionHalfSteps() const { return position_; }
  long pulses() const { return pulses_; }

 private:
  std::uint8_t last_ = 0;
  long position_ = 0;
  long pulses_ = 0;
  bool hasTable_ = false;
  long backlashSteps_ = 0;
  long gap_ = 0;  // motor minus table, half steps: 0 bearing counter-clockwise, -lash bearing clockwise
};

}  // namespace talverno::platform
