// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A simulated L297: follows enable, direction, half/full and the rising
// edges of the clock, and keeps the motor position in half steps; a table
// behind gears with lash, steps it can miss, inputs a key script sets, and
// a reference sensor on the table.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "drive/PortDevice.hpp"
#include "drive/SimulatedBoard.hpp"

namespace talverno::platform {

// How the simulated board differs from a perfect one.
struct SimFaults {
  std::optional<long> backlashSteps;  // the gears lag this many steps after each reversal
  long slipSteps = 0;                 // the table misses this many steps ...
  long slipMove = 0;                  // ... during this move (1 = the first), 0 for none
  long sensorSteps = 1;               // the reference sensor is active this many steps either side of the start
};

class SimPort : public PortDevice, public SimulatedBoard {
 public:
  SimPort() = default;
  // A board with the faults given: gears that lag the motor by their lash
  // (steps of the mode of each step) after every reversal, starting bearing
  // on the counter-clockwise side; steps the table misses in one move.
  explicit SimPort(const SimFaults& faults);
  void write(std::uint8_t byte) override;
  bool simulated() const override { return true; }
  long motorHalfSteps() const override { return position_; }
  std::optional<long> tableHalfSteps() const override {
    return hasTable_ ? std::optional<long>(table()) : std::nullopt;
  }
  std::optional<bool> inputLevel(const SignalLine& line) override;
  void moveStarted() override { ++moves_; }
  void modelReferenceSensor(const SignalLine& line, long halfStepsPerTurn, bool activeHigh) override;
  void setInput(const std::string& name, bool level) override { inputs_[name] = level; }
  // Half steps from the start, positive counter-clockwise.
  long positionHalfSteps() const { return position_; }
  long pulses() const { return pulses_; }
  // Half steps the table has missed, counter-clockwise positive.
  long slippedHalfSteps() const { return slipped_; }
  // The data byte last written (the outputs d4-d7 in its high bits).
  std::uint8_t lastByte() const { return last_; }

 private:
  long table() const { return position_ - gap_ - slipped_; }
  std::uint8_t last_ = 0;
  long position_ = 0;
  long pulses_ = 0;
  bool hasTable_ = false;
  long backlashSteps_ = 0;
  long gap_ = 0;  // motor minus table, half steps: 0 bearing counter-clockwise, -lash bearing clockwise
  long slipSteps_ = 0, slipMove_ = 0, slipLeft_ = 0;
  long slipped_ = 0;  // half steps the table missed, counter-clockwise positive
  long moves_ = 0;
  long slipArmedMove_ = 0;
  std::map<std::string, bool> inputs_;
  std::optional<SignalLine> sensor_;
  long sensorTurn_ = 0;
  long sensorSteps_ = 1;
  bool sensorActiveHigh_ = true;
  int lastAmount_ = 2;  // half steps of the last step
};

}  // namespace talverno::platform
