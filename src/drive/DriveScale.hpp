#pragma once
// The motor-to-workpiece scale, derived from the configuration at every
// entry of the positioning screen.
#include <cstdint>

#include "config/MachineConfig.hpp"

namespace talverno {

struct DriveScale {
  float inverseRatio = 0;      // workpiece turns per motor turn
  std::int16_t stepsPerTurn = 0;  // steps for one workpiece turn
  float motorStepAngle = 0;    // degrees per step at the motor shaft
  double workStepAngle = 0;    // degrees per step at the workpiece, from the real ratio
  float stepAngle = 0;         // degrees per step at the workpiece, from stepsPerTurn
};

// The first four values, in order and precision; stepAngle is left 0 (the
// positioning screen sets it after drawing). Throws RuntimeFailure when the
// step count does not fit 16 bits.
DriveScale deriveDriveScale(const MachineConfig& config);
// Whether the configuration's steps per workpiece turn fit 16 bits.
bool stepsPerTurnFits(const MachineConfig& config);

}  // namespace talverno
