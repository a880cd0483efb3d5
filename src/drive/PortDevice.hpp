// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A device that puts a byte on the data lines wired to the stepper board,
// and reads and drives the board's other lines where it has them.
#include <cstdint>
#include <optional>
#include <string>

#include "config/SignalLine.hpp"

namespace talverno {

class FirmwareAxis;

class PortDevice {
 public:
  virtual ~PortDevice() = default;
  virtual void write(std::uint8_t byte) = 0;
  // Whether the board is the simulated one: the calibration screen and the
  // port test say so.
  virtual bool simulated() const = 0;
  // The level at the pin of an input line (true: high); nullopt when the
  // device has no such line. Throws console::RuntimeFailure when it cannot
  // be read.
  virtual std::optional<bool> inputLevel(const SignalLine& line) {
    (void)line;
    return std::nullopt;
  }
  // Sets an output the data byte does not carry (a GPIO line); false when
  // the device has no such line. The data lines d4-d7 go out in the byte.
  virtual bool setOutput(const SignalLine& line, bool level) {
    (void)line;
    (void)level;
    return false;
  }
  // The firmware that makes the moves itself, when the board has one: the
  // byte then carries nothing.
  virtual FirmwareAxis* firmware() { return nullptr; }
};

}  // namespace talverno
