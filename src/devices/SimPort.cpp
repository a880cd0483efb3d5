// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/SimPort.hpp"

#include <cstdlib>

namespace talverno::platform {

SimPort::SimPort(const SimFaults& faults)
    : hasTable_(faults.backlashSteps.has_value() || faults.slipSteps > 0),
      backlashSteps_(faults.backlashSteps.value_or(0)),
      slipSteps_(faults.slipSteps),
      slipMove_(faults.slipMove),
      sensorSteps_(faults.sensorSteps) {}

void SimPort::write(std::uint8_t byte) {
  const bool enabled = byte & 1, clockwise = byte & 2, half = byte & 4;
  const bool rising = (byte & 8) && !(last_ & 8);
  if (enabled && rising) {
    const int amount = half ? 1 : 2;
    lastAmount_ = amount;
    position_ += clockwise ? -amount : amount;
    ++pulses_;
    // The table moves only once the gears bear: the gap closes first.
    const long lash = backlashSteps_ * amount, gapBefore = gap_;
    gap_ += clockwise ? -amount : amount;
    if (gap_ > 0) gap_ = 0;
    if (gap_ < -lash) gap_ = -lash;
    const long tableMove = (clockwise ? -amount : amount) - (gap_ - gapBefore);
    // A stall: the table stays put while the motor counts the step. A step
    // that only closes the gap moves no table, so it has nothing to miss.
    if (slipMove_ > 0 && moves_ == slipMove_ && slipArmedMove_ != moves_) {
      slipArmedMove_ = moves_;
      slipLeft_ = slipSteps_;
    }
    if (slipLeft_ > 0 && moves_ == slipMove_ && tableMove != 0) {
      --slipLeft_;
      slipped_ += tableMove;
    }
  }
  last_ = byte;
}

std::optional<bool> SimPort::inputLevel(const SignalLine& line) {
  if (sensor_ && line == *sensor_) {
    const long t = hasTable_ ? table() : position_;
    long d = ((t % sensorTurn_) + sensorTurn_) % sensorTurn_;
    if (d > sensorTurn_ / 2) d -= sensorTurn_;
    const bool active = std::labs(d) <= sensorSteps_ * lastAmount_;  // within so many steps of the reference
    return active == sensorActiveHigh_;
  }
  const auto found = inputs_.find(line.name);
  // An input nothing drives reads high, as a pulled-up parallel-port pin does.
  return found == inputs_.end() ? true : found->second;
}

void SimPort::modelReferenceSensor(const SignalLine& line, long halfStepsPerTurn, bool activeHigh) {
  if (halfStepsPerTurn <= 0) return;
  sensor_ = line;
  sensorTurn_ = halfStepsPerTurn;
  sensorActiveHigh_ = activeHigh;
}

}  // namespace talverno::platform
