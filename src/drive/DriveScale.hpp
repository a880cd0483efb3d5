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
  double exactStepsPerTurn = 0;  // steps in the configured mode times the real ratio
};

// Whether the motor steps in half steps: the stored mode, else the port's
// half-step bit as the positioning screen leaves it.
bool halfStepMode(const MachineConfig& config);
// Steps per motor turn in the configured mode. The record always holds the
// motor's full-step count, as its file does; half step doubles it here.
float stepsPerRevInMode(const MachineConfig& config);

// The first four values, in order and precision; stepAngle is left 0 (the
// positioning screen sets it after drawing). Throws RuntimeFailure when the
// step count does not fit 16 bits.
DriveScale deriveDriveScale(const MachineConfig& config);

// Why a configuration cannot be used for positioning and division.
enum class ScaleFit {
  Usable,
  TooManySteps,  // more steps per workpiece turn than 16 bits hold
  NoWholeStep,   // less than one step per workpiece turn
};
ScaleFit stepsPerTurnFit(const MachineConfig& config);
// Whether the configuration's steps per workpiece turn fit 16 bits and make
// at least one step.
inline bool stepsPerTurnFits(const MachineConfig& config) { return stepsPerTurnFit(config) == ScaleFit::Usable; }

}  // namespace talverno
