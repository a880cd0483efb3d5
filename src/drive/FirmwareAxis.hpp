// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A board whose steps a firmware makes on its own clock: the host queues a
// move's whole plan (its stretches, the outputs and the waits between
// them) and reads back where the motor is. It never counts a step the
// firmware has not reported.
#include <optional>

#include "config/MachineConfig.hpp"

namespace talverno {

class FirmwareAxis {
 public:
  virtual ~FirmwareAxis() = default;

  // The rate the firmware ramps by, in steps a second a second (set when
  // the machine is: a setting the firmware keeps).
  virtual void setAcceleration(double stepsPerSecondSquared) = 0;
  // Whether the reference sensor reads high at its active level.
  virtual void setSensorActiveHigh(bool activeHigh) = 0;

  // Queued in order, each run when the one before it is over:
  // the motor to `target` (its absolute count, counter-clockwise positive)
  // at `stepsPerSecond`, in `mode`;
  virtual void moveTo(long target, double stepsPerSecond, StepMode mode) = 0;
  // the same, ending early where the sensor reads `active`;
  virtual void probeTo(long target, double stepsPerSecond, StepMode mode, bool active) = 0;
  // a wait on the firmware's clock (the outputs are queued by the port
  // device's setOutput, in the same order).
  virtual void dwell(double seconds) = 0;

  // Reads the firmware's state once: true while something queued still runs.
  virtual bool busy() = 0;
  // The motor's count at the last read, in steps of the mode each was made in.
  virtual long motorSteps() const = 0;
  // The same in half steps (a full step two), as the event log says it.
  virtual long motorHalfSteps() const = 0;
  // The sensor at the last read.
  virtual bool sensorActive() const = 0;
  // The motor's count where the last probe move's sensor changed, none
  // when it never did.
  virtual std::optional<long> probedAt() const = 0;
  // Stops what runs down the firmware's ramp, forgets what is queued, and
  // reads back where the motor came to rest.
  virtual void stop() = 0;
  // The way out of the program: the outputs off and the motor let go.
  virtual void release() = 0;
};

}  // namespace talverno
