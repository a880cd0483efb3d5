// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/DivisionPlan.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <system_error>

#include "division/NearestQuotient.hpp"

namespace talverno {
namespace {

bool isWhole(float v) { return std::floor(v) == v; }

}  // namespace

namespace {

__extension__ typedef unsigned __int128 Wide;  // products of steps, counts and powers of ten

// A count as the decimal typed: digits / 10^places, the shortest decimal
// that reads back to the same single-precision value (1.6, not 1.60000002).
struct DecimalCount {
  Wide digits = 0;
  int places = 0;
};

std::optional<DecimalCount> decimalCount(float count) {
  if (!(count > 0) || !std::isfinite(count)) return std::nullopt;
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, count, std::chars_format::fixed);
  if (ec != std::errc()) return std::nullopt;
  DecimalCount d;
  bool fraction = false;
  for (const char* c = text; c != end; ++c) {
    if (*c == '.') {
      fraction = true;
      continue;
    }
    d.digits = d.digits * 10 + static_cast<unsigned>(*c - '0');
    d.places += fraction;
    if (d.digits > (Wide(1) << 64) || d.places > 18) return std::nullopt;
  }
  if (d.digits == 0) return std::nullopt;
  return d;
}

Wide powerOfTen(int places) {
  Wide p = 1;
  for (int k = 0; k < places; ++k) p *= 10;
  return p;
}

}  // namespace

bool wholeStepsPerDivision(const DriveScale& scale, double divisionCount) {
  // T / count is whole exactly when the count's digits divide T x 10^places:
  // decided in whole numbers, never to a tolerance.
  const auto d = decimalCount(static_cast<float>(divisionCount));
  if (!d || scale.stepsPerTurn <= 0) return false;
  return (static_cast<Wide>(scale.stepsPerTurn) * powerOfTen(d->places)) % d->digits == 0;
}

std::vector<int> possibleDivisionCounts(const DriveScale& scale) {
  std::vector<int> counts;
  for (int n = 2; n <= scale.stepsPerTurn; ++n)
    if (scale.stepsPerTurn % n == 0) counts.push_back(n);
  return counts;
}

bool wholeStepsPerTurn(const DriveScale& scale) { return scale.wholeTurn(); }

int pointCount(const DivisionJob& job) { return static_cast<int>(std::floor(job.divisionCount)); }

long stepsPerDivision(std::int32_t stepsPerTurn, float divisionCount) {
  if (isWhole(divisionCount)) return stepsPerTurn / static_cast<long>(divisionCount);
  // The whole part of T over the count as typed, so that a count the check
  // takes as whole moves exactly that many steps.
  if (const auto d = decimalCount(divisionCount); d && stepsPerTurn >= 0)
    return static_cast<long>(static_cast<Wide>(stepsPerTurn) * powerOfTen(d->places) / d->digits);
  return static_cast<long>(std::floor(stepsPerTurn / static_cast<double>(divisionCount)));
}

long returnSteps(std::int32_t stepsPerTurn, float divisionCount, int i) {
  if (isWhole(divisionCount)) {
    const long n = static_cast<long>(divisionCount);
    // (stepsPerTurn * (n - i)) / n, in whole numbers.
    const long num = static_cast<long>(stepsPerTurn) * (n - i);
    return num >= 0 ? num / n : -((-num + n - 1) / n);
  }
  // T - i x T / count, rounded down: T minus the rounded-up product.
  if (const auto d = decimalCount(divisionCount); d && stepsPerTurn >= 0 && i >= 0) {
    const Wide done = static_cast<Wide>(i) * static_cast<Wide>(stepsPerTurn) * powerOfTen(d->places);
    return stepsPerTurn - static_cast<long>((done + d->digits - 1) / d->digits);
  }
  return static_cast<long>(std::floor(stepsPerTurn - i * (stepsPerTurn / static_cast<double>(divisionCount))));
}

long pointSteps(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int i) {
  if (mode == DivisionMode::Whole) return i * stepsPerDivision(stepsPerTurn, divisionCount);
  if (isWhole(divisionCount)) {
    // i x T / N in whole numbers, the remainder deciding the rounding.
    return static_cast<long>(nearestQuotient(static_cast<long>(i) * stepsPerTurn, static_cast<long>(divisionCount)));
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

void setDivisionCount(DivisionJob& job, float divisionCount, const DriveScale& scale) {
  job.divisionCount = divisionCount;
  job.divisionAngle = 360.0f / job.divisionCount;
  job.stepsCheck = static_cast<float>(360.0 / (job.divisionCount * scale.workStepAngle));
}

double pointAngleError(const DriveScale& scale, float divisionCount, int i, long steps) {
  if (!(scale.exactStepsPerTurn > 0) || !(divisionCount > 0)) return 0;
  // 360 (steps N - i E) / (E N): the numerator is exact for whole values.
  const double n = divisionCount, e = scale.exactStepsPerTurn;
  return 360.0 * (static_cast<double>(steps) * n - i * e) / (e * n);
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
  // The steps the board makes: in whole mode every count taken divides the turn.
  r.stepsDone = mode == DivisionMode::Nearest || wholeStepsPerDivision(scale, job.divisionCount)
                    ? static_cast<double>(pointSteps(mode, scale.stepsPerTurn, job.divisionCount, i))
                    : i * static_cast<double>(scale.stepsPerTurn) / job.divisionCount;
  // Where a turn is not a whole number of steps the board's steps fall
  // short of (or past) the exact angles: the table shows where they are.
  const float centreAngle = wholeStepsPerTurn(scale) || scale.exactStepsPerTurn <= 0
                                ? static_cast<float>(i) * job.divisionAngle
                                : static_cast<float>(r.stepsDone * 360.0 / scale.exactStepsPerTurn);
  placeOnCircle(r, job, centreAngle);
  return r;
}

void placeOnCircle(PointRecord& r, const DivisionJob& job, double centreAngle) {
  const double radians = centreAngle * kDivisionPi / 180.0;
  const double signedAngle = job.clockwise ? radians : -radians;
  r.x = static_cast<float>(job.centreDistance * std::cos(signedAngle));
  r.y = static_cast<float>(-job.centreDistance * std::sin(signedAngle));
  r.centreAngle = centreAngle;
}

double drawingScale(const DivisionJob& job) { return 400.0 / job.objectDiameter; }

console::Point drawingPosition(const DivisionJob& job, double x, double y) {
  const double k = drawingScale(job);
  return {320 + k * x, 240 - k * y};
}

double toolRadiusPixels(const DivisionJob& job) { return 200.0 * job.toolDiameter / job.objectDiameter; }

}  // namespace talverno
