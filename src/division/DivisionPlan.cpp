#include "division/DivisionPlan.hpp"

#include <cmath>

namespace talverno {
namespace {

bool isWhole(float v) { return std::floor(v) == v; }

}  // namespace

bool wholeStepsPerDivision(const DriveScale& scale, double divisionCount) {
  const double steps = scale.exactStepsPerTurn / divisionCount;
  return std::isfinite(steps) && std::fabs(steps - std::nearbyint(steps)) <= 1e-6;
}

int pointCount(const DivisionJob& job) { return static_cast<int>(std::floor(job.divisionCount)); }

long stepsPerDivision(std::int16_t stepsPerTurn, float divisionCount) {
  if (isWhole(divisionCount)) return stepsPerTurn / static_cast<long>(divisionCount);
  return static_cast<long>(std::floor(stepsPerTurn / static_cast<double>(divisionCount)));
}

long returnSteps(std::int16_t stepsPerTurn, float divisionCount, int i) {
  if (isWhole(divisionCount)) {
    const long n = static_cast<long>(divisionCount);
    // (stepsPerTurn * (n - i)) / n, in whole numbers.
    const long num = static_cast<long>(stepsPerTurn) * (n - i);
    return num >= 0 ? num / n : -((-num + n - 1) / n);
  }
  return static_cast<long>(std::floor(stepsPerTurn - i * (stepsPerTurn / static_cast<double>(divisionCount))));
}

PointRecord pointRecord(const DivisionJob& job, const DriveScale& scale, int i) {
  PointRecord r;
  r.pointNumber = i + 1;
  const float centreAngle = static_cast<float>(i) * job.divisionAngle;
  const double radians = centreAngle * kDivisionPi / 180.0;
  const double signedAngle = job.clockwise ? radians : -radians;
  r.x = static_cast<float>(job.centreDistance * std::cos(signedAngle));
  r.y = static_cast<float>(-job.centreDistance * std::sin(signedAngle));
  r.centreAngle = centreAngle;
  r.stepsDone = i * static_cast<double>(scale.stepsPerTurn) / job.divisionCount;
  return r;
}

double drawingScale(const DivisionJob& job) { return 400.0 / job.objectDiameter; }

console::Point drawingPosition(const DivisionJob& job, double x, double y) {
  const double k = drawingScale(job);
  return {320 + k * x, 240 - k * y};
}

double toolRadiusPixels(const DivisionJob& job) { return 200.0 * job.toolDiameter / job.objectDiameter; }

}  // namespace talverno
