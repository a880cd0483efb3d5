// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the simulated board tells and takes beyond a port's lines: where its
// motor and its table stand (for the event log), its moves (to miss steps
// in one), its reference sensor on the table, and the input levels a key
// script sets. A real board has none of these.
#include <optional>
#include <string>

#include "config/SignalLine.hpp"

namespace talverno {

class SimulatedBoard {
 public:
  virtual ~SimulatedBoard() = default;
  // The motor's position in half steps, positive counter-clockwise.
  virtual long motorHalfSteps() const = 0;
  // The workpiece's on the same scale, where the board models a table
  // behind gears (with backlash).
  virtual std::optional<long> tableHalfSteps() const = 0;
  // A motor move begins.
  virtual void moveStarted() = 0;
  // The reference sensor: active while the table is near its start, on a
  // turn of `halfStepsPerTurn`.
  virtual void modelReferenceSensor(const SignalLine& line, long halfStepsPerTurn, bool activeHigh) = 0;
  // An input's level as a key script sets it (the name as the settings write it).
  virtual void setInput(const std::string& name, bool level) = 0;
};

}  // namespace talverno
