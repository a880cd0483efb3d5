#include "drive/DriveScale.hpp"

#include "console/Failure.hpp"
#include "console/NumberText.hpp"

namespace talverno {

bool stepsPerTurnFits(const MachineConfig& config) {
  if (config.ratio == 0) return false;
  const float inverse = static_cast<float>(1.0 / config.ratio);
  return console::fitsInt16(static_cast<double>(config.stepsPerRev / inverse));
}

DriveScale deriveDriveScale(const MachineConfig& config) {
  DriveScale s;
  if (config.ratio == 0) throw console::RuntimeFailure("division by zero: the ratio is 0");
  s.inverseRatio = console::toSingle(1.0 / config.ratio);
  s.stepsPerTurn = console::toInt16(static_cast<double>(config.stepsPerRev / s.inverseRatio));
  if (config.stepsPerRev == 0) throw console::RuntimeFailure("division by zero: no steps per revolution");
  s.motorStepAngle = 360.0f / config.stepsPerRev;
  s.workStepAngle = static_cast<double>(s.motorStepAngle) * static_cast<double>(s.inverseRatio);
  return s;
}

}  // namespace talverno
