// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A device that puts a byte on the data lines wired to the stepper board.
#include <cstdint>
#include <optional>
#include <string>

namespace talverno {

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual void write(std::uint8_t byte) = 0;
  // Whether the board is the simulated one: the calibration screen and the
  // port test say so.
  virtual bool simulated() const = 0;
  // The motor's position in half steps, positive counter-clockwise, where
  // the device knows it (the simulated board).
  virtual std::optional<long> motorHalfSteps() const { return std::nullopt; }
  // The workpiece's position on the same scale, where the device models a
  // table behind gears (the simulated board with backlash).
  virtual std::optional<long> tableHalfSteps() const { return std::nullopt; }
};

}  // namespace talverno
