#include "drive/DriveScale.hpp"

#include <cmath>

#include "console/Failure.hpp"
#include "console/NumberText.hpp"

namespace talverno {

bool halfStepMode(const MachineConfig& config) {
  if (config.stepModeLabel == "mezzo passo") return true;
  if (config.stepModeLabel == "passo intero") return false;
  return config.halfStepValue == 4;
}

float stepsPerRevInMode(const MachineConfig& config) {
  return halfStepMode(config) ? console::toSingle(static_cast<double>(config.stepsPerRev) * 2) : config.stepsPerRev;
}

ScaleFit stepsPerTurnFit(const MachineConfig& config) {
  if (config.ratio == 0 || !std::isfinite(config.ratio)) return ScaleFit::NoWholeStep;
  const float inverse = static_cast<float>(1.0 / config.ratio);
  const double steps = static_cast<double>(stepsPerRevInMode(config) / inverse);
  if (!console::fitsInt16(steps)) return steps > 0 ? ScaleFit::TooManySteps : ScaleFit::NoWholeStep;
  return console::toInt16(steps) >= 1 ? ScaleFit::Usable : ScaleFit::NoWholeStep;
}

DriveScale deriveDriveScale(const MachineConfig& config) {
  DriveScale s;
  if (config.ratio == 0) throw console::RuntimeFailure("division by zero: the ratio is 0");
  const float steps = stepsPerRevInMode(config);
  s.inverseRatio = console::toSingle(1.0 / config.ratio);
  s.stepsPerTurn = console::toInt16(static_cast<double>(steps / s.inverseRatio));
  if (steps == 0) throw console::RuntimeFailure("division by zero: no steps per revolution");
  s.motorStepAngle = 360.0f / steps;
  s.workStepAngle = static_cast<double>(s.motorStepAngle) * static_cast<double>(s.inverseRatio);
  s.exactStepsPerTurn = static_cast<double>(steps) * config.ratio;
  return s;
}

}  // namespace talverno
