// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The L297 board driven by grbl 1.1 on an Arduino: the firmware makes the
// steps of the moves the motion layer queues, the clamp on the coolant
// output (A3), the done pulse on the spindle output (D11), half or full
// step on the spindle's direction pin (D13), the reference sensor on the
// probe input (A5) and the index input on cycle start (A2).
#include <chrono>
#include <map>
#include <memory>
#include <string>

#include "devices/GrblConnection.hpp"
#include "drive/FirmwareAxis.hpp"
#include "drive/PortDevice.hpp"

namespace talverno::platform {

// The settings the board needs, written and read back at connect: one unit
// a step, so that every target is a whole number of steps; the rate above
// the shortest delay; ENABLE high during a move and the motor held between
// moves; soft limits and homing off; the status report with MPos; the
// spindle's full rate for the done pulse.
const std::map<int, double>& grblBoardSettings();

class GrblBoard : public PortDevice, public FirmwareAxis {
 public:
  GrblBoard(const GrblSpec& spec, double bannerSeconds = 3);

  // PortDevice: the byte carries nothing (the firmware makes the steps).
  void write(std::uint8_t) override {}
  bool simulated() const override { return false; }
  std::optional<bool> inputLevel(const SignalLine& line) override;
  // The coolant and spindle outputs, queued behind what runs.
  bool setOutput(const SignalLine& line, bool level) override;
  FirmwareAxis* firmware() override { return this; }

  // FirmwareAxis.
  void setAcceleration(double stepsPerSecondSquared) override;
  void setSensorActiveHigh(bool activeHigh) override;
  void moveTo(long target, double stepsPerSecond, StepMode mode) override;
  void probeTo(long target, double stepsPerSecond, StepMode mode, bool active) override;
  void dwell(double seconds) override;
  bool busy() override;
  long motorSteps() const override { return steps_; }
  long motorHalfSteps() const override { return halfSteps_; }
  bool sensorActive() const override { return sensorActive_; }
  std::optional<long> probedAt() const override { return probedAt_; }
  void stop() override;
  void release() override;

  const std::string& version() const { return grbl_.version(); }

 private:
  void setMode(StepMode mode);
  // A block's axis words and rate to the motor's count `target`.
  std::string block(long target, double stepsPerSecond);
  // Where the firmware's X stands once what is queued has run.
  long firmwareTarget() const;
  void stopHere();
  void read(const GrblStatus& s);
  GrblConnection grbl_;
  long steps_ = 0;
  long halfSteps_ = 0;
  long firmwareCount_ = 0;  // MPos at the last read
  StepMode mode_ = StepMode::Full;
  bool modeSent_ = false;
  bool sensorActive_ = false;
  bool sensorHigh_ = true;
  bool sensorSet_ = false;
  bool trigger_ = false;
  std::optional<long> probedAt_;
  std::optional<long> movingTo_;  // the firmware's count the last move queued ends at
  long timebase_ = 0;             // Y's target: the slow moves' clock, always forwards
  bool based_ = false;            // the first report read: the count starts at 0 there
  bool probing_ = false;
  double acceleration_ = -1;
  std::chrono::steady_clock::time_point readAt_;  // of the last report
};

}  // namespace talverno::platform
