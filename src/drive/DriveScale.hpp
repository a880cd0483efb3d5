// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The motor-to-workpiece scale, derived from the configuration at every
// entry of the positioning screen.
#include <cstdint>

#include "config/MachineConfig.hpp"
#include "drive/Direction.hpp"

namespace talverno {

// Degrees of `steps` steps of a turn of `stepsPerTurn`.
inline double stepDegrees(long steps, std::int32_t stepsPerTurn) {
  return static_cast<double>(steps) * 360.0 / static_cast<double>(stepsPerTurn);
}

struct DriveScale {
  float inverseRatio = 0;              // workpiece turns per motor turn
  std::int32_t stepsPerTurn = 0;       // steps for one workpiece turn, 1 to kMostStepsPerTurn
  float motorStepAngle = 0;            // degrees per step at the motor shaft
  double workStepAngle = 0;            // degrees per step at the workpiece, from the real ratio
  float stepAngle = 0;                 // degrees per step at the workpiece, from stepsPerTurn
  double exactStepsPerTurn = 0;        // steps in the configured mode times the real ratio
  StepMode stepMode = StepMode::Full;  // the port's half-step line during the run's moves

  // Whether a workpiece turn is a whole number of steps (the board then
  // makes exactly stepsPerTurn a turn).
  bool wholeTurn() const { return !(exactStepsPerTurn > 0) || exactStepsPerTurn == static_cast<double>(stepsPerTurn); }
  // Degrees at the workpiece of `steps` steps: of a turn of stepsPerTurn,
  // or where a turn is not whole steps, the angle those steps really make.
  double degreesOf(long steps) const {
    return wholeTurn() ? stepDegrees(steps, stepsPerTurn) : static_cast<double>(steps) * 360.0 / exactStepsPerTurn;
  }
  // Whether `steps` from the zero reach 359 degrees either way, on the
  // angle the steps make.
  bool reaches359(long steps) const;
};

// The most steps per workpiece turn a configuration may make: a 90:1 worm
// under a half-stepped 200-step motor makes 36000.
inline constexpr std::int32_t kMostStepsPerTurn = 2'000'000;

// Whether the motor steps in half steps: the configured mode.
bool halfStepMode(const MachineConfig& config);
// Steps per motor turn in the configured mode. The record always holds the
// motor's full-step count, as its file does; half step doubles it here.
float stepsPerRevInMode(const MachineConfig& config);

// The first four values, in order and precision; stepAngle is left 0 (the
// positioning screen sets it after drawing). Throws RuntimeFailure when the
// step count is above kMostStepsPerTurn.
DriveScale deriveDriveScale(const MachineConfig& config);

// Whether `steps` from the zero reach 359 degrees either way, decided on the
// whole count (steps x 360 >= 359 x stepsPerTurn), so at the same step for
// any turn: the positioning screen's angle then falls back to 0.
inline bool reaches359(long steps, std::int32_t stepsPerTurn) {
  return (steps < 0 ? -steps : steps) * 360 >= 359L * stepsPerTurn;
}

// A step count taken within one turn: 0 to stepsPerTurn - 1, for counts
// either side of the reference.
inline long withinTurn(long steps, long stepsPerTurn) { return ((steps % stepsPerTurn) + stepsPerTurn) % stepsPerTurn; }

// Why a configuration cannot be used for positioning and division.
enum class ScaleFit {
  Usable,
  TooManySteps,  // more than kMostStepsPerTurn steps per workpiece turn
  NoWholeStep,   // less than one step per workpiece turn
};
ScaleFit stepsPerTurnFit(const MachineConfig& config);
// Whether the configuration's steps per workpiece turn are 1 to kMostStepsPerTurn.
inline bool stepsPerTurnFits(const MachineConfig& config) { return stepsPerTurnFit(config) == ScaleFit::Usable; }

}  // namespace talverno
