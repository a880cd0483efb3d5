// SPDX-License-Identifier: GPL-2.0-or-later
#include "drive/DriveScale.hpp"

#include <cmath>

#include "console/Failure.hpp"
#include "console/NumberText.hpp"

namespace talverno {

// Derives the workpiece's steps per turn and step angles from the motor steps, step mode and
// ratio. The fit check reports an unusable configuration as a value, while the derivation throws;
// both use the same rounded count. The exact, unrounded turn is kept beside it for angles where
// the two differ.
bool halfStepMode(const MachineConfig& config) { return config.stepMode == StepMode::Half; }

float stepsPerRevInMode(const MachineConfig& config) {
  return halfStepMode(config) ? console::toSingle(static_cast<double>(config.stepsPerRev) * 2) : config.stepsPerRev;
}

namespace {

// stepsPerRev / inverseRatio, rounded to the nearest whole number, halves to even.
double roundedStepsPerTurn(const MachineConfig& config) {
  // Narrowed to single precision before dividing, so the count can differ from steps times ratio
  // at a rounding boundary.
  const float inverse = static_cast<float>(1.0 / config.ratio);
  return std::nearbyint(static_cast<double>(stepsPerRevInMode(config) / inverse));
}

}  // namespace

bool DriveScale::reaches359(long steps) const {
  if (wholeTurn()) return talverno::reaches359(steps, stepsPerTurn);
  // Multiplied out to avoid a division: with 400.5 exact steps, 400 reaches 359 degrees and 399
  // does not.
  return std::fabs(static_cast<double>(steps)) * 360.0 >= 359.0 * exactStepsPerTurn;
}

ScaleFit stepsPerTurnFit(const MachineConfig& config) {
  // Tested before the rounding, which divides by the ratio.
  if (config.ratio == 0 || !std::isfinite(config.ratio)) return ScaleFit::NoWholeStep;
  const double steps = roundedStepsPerTurn(config);
  if (!std::isfinite(steps) || steps > kMostStepsPerTurn) return ScaleFit::TooManySteps;
  return steps >= 1 ? ScaleFit::Usable : ScaleFit::NoWholeStep;
}

DriveScale deriveDriveScale(const MachineConfig& config) {
  DriveScale s;
  if (config.ratio == 0) throw console::RuntimeFailure("division by zero: the ratio is 0");
  const float steps = stepsPerRevInMode(config);
  s.inverseRatio = console::toSingle(1.0 / config.ratio);
  const double turn = roundedStepsPerTurn(config);
  // Written as a negation so that a value that is not a number also throws, before the conversion
  // to an integer.
  if (!(turn <= kMostStepsPerTurn)) throw console::RuntimeFailure("too many steps for one workpiece turn");
  s.stepsPerTurn = static_cast<std::int32_t>(turn);
  if (steps == 0) throw console::RuntimeFailure("division by zero: no steps per revolution");
  s.motorStepAngle = 360.0f / steps;
  s.workStepAngle = static_cast<double>(s.motorStepAngle) * static_cast<double>(s.inverseRatio);
  s.exactStepsPerTurn = static_cast<double>(steps) * config.ratio;
  s.stepMode = halfStepMode(config) ? StepMode::Half : StepMode::Full;
  return s;
}

}  // namespace talverno
