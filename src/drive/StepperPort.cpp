// SPDX-License-Identifier: GPL-2.0-or-later
#include "drive/StepperPort.hpp"

#include <string>

#include "config/PortBits.hpp"

namespace talverno {

void StepperPort::write(std::uint8_t board, bool checkPoint) {
  const auto byte = static_cast<std::uint8_t>(board | outputBits_);
  device_.write(byte);
  writtenAt_ = console_.now();
  console_.markMotion();
  lastByte_ = byte;
  console_.log("port " + std::to_string(byte));
  // A check point between every two port writes, after the write: its
  // input poll never delays a byte that is due.
  if (checkPoint) console_.checkPoint();
}

StepperPort::Move::Move(StepperPort& port) : port_(port) {
  const bool outermost = !port_.console_.moving();
  port_.console_.beginMove();
  if (outermost && port_.board_) port_.board_->moveStarted();
}

StepperPort::Move::~Move() {
  port_.console_.endMove();
  if (port_.console_.moving()) return;
  if (port_.firmware_) port_.console_.log("motor " + std::to_string(port_.firmware_->motorHalfSteps()));
  if (!port_.board_) return;
  port_.console_.log("motor " + std::to_string(port_.board_->motorHalfSteps()));
  if (const auto table = port_.board_->tableHalfSteps()) port_.console_.log("table " + std::to_string(*table));
}

void StepperPort::setDataOutput(int bit, bool level) {
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  outputBits_ = static_cast<std::uint8_t>(level ? outputBits_ | mask : outputBits_ & ~mask);
  write(static_cast<std::uint8_t>(lastByte_ & port_bits::kBoardLines));
}

void StepperPort::setDataOutputAtOnce(int bit, bool level) {
  const auto mask = static_cast<std::uint8_t>(1u << bit);
  outputBits_ = static_cast<std::uint8_t>(level ? outputBits_ | mask : outputBits_ & ~mask);
  const auto byte = static_cast<std::uint8_t>((lastByte_ & port_bits::kBoardLines) | outputBits_);
  device_.write(byte);
  lastByte_ = byte;
  console_.log("port " + std::to_string(byte));
}

void StepperPort::allOutputsOff() {
  if (firmware_) firmware_->release();
  // A move cut by the end of the program: its half step finished, the
  // clock low, as a normal end leaves the board.
  if (lastByte_ & port_bits::kClock) {
    lastByte_ = static_cast<std::uint8_t>(lastByte_ & ~port_bits::kClock);
    device_.write(lastByte_);
    console_.log("port " + std::to_string(lastByte_));
  }
  if (outputBits_ == 0) return;  // nothing but the board's lines was ever driven
  // Written straight to the device: the program is ending, no key acts now.
  outputBits_ = 0;
  device_.write(port_bits::kIdle);
  lastByte_ = port_bits::kIdle;
  console_.log("port " + std::to_string(port_bits::kIdle));
}

void StepperPort::idle() {
  finishLowHalf();
  write(port_bits::kIdle);
}

void StepperPort::finishLowHalf() {
  if (pendingLow_ < 0) return;
  deadline_ = pendingLow_;
  pendingLow_ = -1;
  console_.waitUntil(deadline_);
}

void StepperPort::halfPeriodWait(float timingSeconds, double since) {
  deadline_ = since + static_cast<double>(timingSeconds) / 2.0;
  console_.waitUntil(deadline_);
}

double StepperPort::halfPeriodStart() const {
  return writtenAt_ >= deadline_ && writtenAt_ - deadline_ <= kOnTime ? deadline_ : writtenAt_;
}

void StepperPort::step(Direction direction, StepMode mode, float timingSeconds, const StepDrawing& drawing) {
  // Never faster than the calibration's shortest delay, whatever the caller.
  if (!(timingSeconds >= kShortestTimingSeconds)) timingSeconds = kShortestTimingSeconds;
  const Move move(*this);
  finishLowHalf();
  // A move cut short may have left the clock high: bring it low first, or
  // the board would see no rising edge and lose this step.
  if (lastByte_ & port_bits::kClock) write(static_cast<std::uint8_t>(lastByte_ & ~port_bits::kClock));
  // Counted before the rising edge is written: a trap that fires at the
  // write's check point leaves the step made on the board and counted here.
  position_ += direction == Direction::CounterClockwise ? 1 : -1;
  // The observer sees every step the board made, before the write's check
  // point can leave the move by a trap.
  write(port_bits::portByte(port_bits::kEnable, directionValue(direction), halfStepValue(mode), port_bits::kClock),
        false);
  if (stepObserver_) stepObserver_();
  console_.checkPoint();
  const double high = halfPeriodStart();
  if (drawing.afterClockHigh) drawing.afterClockHigh();
  halfPeriodWait(timingSeconds, high);
  if (drawing.beforeClockLow) drawing.beforeClockLow();
  write(port_bits::portByte(port_bits::kEnable, directionValue(direction), halfStepValue(mode), 0));
  const double low = halfPeriodStart();
  for (int i = 0; i < drawing.roundsAfterClockLow; ++i) console_.checkPoint();
  // The low half is waited for by whatever comes next on the port (the next
  // step, the idle byte, the end of the move): the caller's work between
  // two steps falls inside it, not after its deadline.
  pendingLow_ = low + static_cast<double>(timingSeconds) / 2.0;
}

void StepperPort::finishSteps(AfterMove after) {
  finishLowHalf();
  if (after == AfterMove::Idle) idle();
}

void StepperPort::move(long count, Direction direction, StepMode mode, float timingSeconds, AfterMove after,
                       const StepDrawing& drawing, const Ramp& ramp) {
  const Move move(*this);
  for (long k = 0; k < count; ++k) step(direction, mode, ramp.delay(k, count, timingSeconds), drawing);
  finishLowHalf();
  if (after == AfterMove::Idle) idle();
}

}  // namespace talverno
