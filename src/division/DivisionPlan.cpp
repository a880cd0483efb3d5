// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/DivisionPlan.hpp"

#include <algorithm>
#include <cmath>

namespace talverno {
namespace {

bool isWhole(float v) { return std::floor(v) == v; }

}  // namespace

bool wholeStepsPerDivision(const DriveScale& scale, double divisionCount) {
  const double steps = scale.exactStepsPerTurn / divisionCount;
  return std::isfinite(steps) && std::fabs(steps - std::nearbyint(steps)) <= 1e-6;
}

std::vector<int> possibleDivisionCounts(const DriveScale& scale) {
  std::vector<int> counts;
  for (int n = 2; n <= scale.stepsPerTurn; ++n)
    if (wholeStepsPerDivision(scale, n)) counts.push_back(n);
  return counts;
}

int pointCount(const DivisionJob& job) { return static_cast<int>(std::floor(job.divisionCount)); }

long stepsPerDivision(std::int32_t stepsPerTurn, float divisionCount) {
  if (isWhole(divisionCount)) return stepsPerTurn / static_cast<long>(divisionCount);
  return static_cast<long>(std::floor(stepsPerTurn / static_cast<double>(divisionCount)));
}

long returnSteps(std::int32_t stepsPerTurn, float divisionCount, int i) {
  if (isWhole(divisionCount)) {
    const long n = static_cast<long>(divisionCount);
    // (stepsPerTurn * (n - i)) / n, in whole numbers.
    const long num = static_cast<long>(stepsPerTurn) * (n - i);
    return num >= 0 ? num / n : -((-num + n - 1) / n);
  }
  return static_cast<long>(std::floor(stepsPerTurn - i * (stepsPerTurn / static_cast<double>(divisionCount))));
}

long pointSteps(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int i) {
  if (mode == DivisionMode::Whole) return i * stepsPerDivision(stepsPerTurn, divisionCount);
  if (isWhole(divisionCount)) {
    // i x T / N in whole numbers, the remainder deciding the rounding.
    const long n = static_cast<long>(divisionCount), num = static_cast<long>(i) * stepsPerTurn;
    const long q = num / n, twice = 2 * (num % n);
    return twice > n || (twice == n && q % 2 != 0) ? q + 1 : q;
  }
  return static_cast<long>(std::nearbyint(i * static_cast<double>(stepsPerTurn) / divisionCount));
}

long stepsToPoint(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int i) {
  return pointSteps(mode, stepsPerTurn, divisionCount, i) - pointSteps(mode, stepsPerTurn, divisionCount, i - 1);
}

long stepsBack(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int i) {
  if (mode == DivisionMode::Whole) return returnSteps(stepsPerTurn, divisionCount, i);
  return stepsPerTurn - pointSteps(mode, stepsPerTurn, divisionCount, i);
}

double largestNearestError(const DriveScale& scale, float divisionCount) {
  double largest = 0;
  const int points = static_cast<int>(std::floor(divisionCount));
  for (int i = 0; i < points; ++i) {
    const double placed = static_cast<double>(pointSteps(DivisionMode::Nearest, scale.stepsPerTurn, divisionCount, i));
    const double error = std::fabs(placed * 360.0 / scale.exactStepsPerTurn - i * 360.0 / divisionCount);
    largest = std::max(largest, error);
  }
  return largest;
}

PointRecord pointRecord(const DivisionJob& job, const DriveScale& scale, int i, DivisionMode mode) {
  PointRecord r;
  r.pointNumber = i + 1;
  const float centreAngle = static_cast<float>(i) * job.divisionAngle;
  const double radians = centreAngle * kDivisionPi / 180.0;
  const double signedAngle = job.clockwise ? radians : -radians;
  r.x = static_cast<float>(job.centreDistance * std::cos(signedAngle));
  r.y = static_cast<float>(-job.centreDistance * std::sin(signedAngle));
  r.centreAngle = centreAngle;
  r.stepsDone = mode == DivisionMode::Nearest
                    ? static_cast<double>(pointSteps(mode, scale.stepsPerTurn, job.divisionCount, i))
                    : i * static_cast<double>(scale.stepsPerTurn) / job.divisionCount;
  return r;
}

double drawingScale(const DivisionJob& job) { return 400.0 / job.objectDiameter; }

console::Point drawingPosition(const DivisionJob& job, double x, double y) {
  const double k = drawingScale(job);
  return {320 + k * x, 240 - k * y};
}

double toolRadiusPixels(const DivisionJob& job) { return 200.0 * job.toolDiameter / job.objectDiameter; }

}  // namespace talverno
