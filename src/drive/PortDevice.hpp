// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A device that puts a byte on the data lines wired to the stepper board.
#include <cstdint>
#include <optional>
#include <string>

#include "config/SignalLine.hpp"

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
  // A motor move begins (the simulated board counts them, to miss steps in one).
  virtual void moveStarted() {}
  // The simulated board's reference sensor: active while its table is
  // within a step of its start, on a turn of `halfStepsPerTurn`.
  virtual void modelReferenceSensor(const SignalLine& line, long halfStepsPerTurn, bool activeHigh) {
    (void)line;
    (void)halfStepsPerTurn;
    (void)activeHigh;
  }
};

}  // namespace talverno
