// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/GeometryChecks.hpp"

#include <cmath>

#include "division/DivisionPlan.hpp"

namespace talverno {

// Strict comparisons with the tool's radius decide whether positions fit, so a tool that only
// touches the rim or its neighbour fails.
bool materialLeft(const DivisionJob& j) { return j.objectDiameter / 2 - j.centreDistance > j.toolDiameter / 2; }

bool divisionsApart(const DivisionJob& j) {
  const double half = j.divisionAngle / 2.0 * kDivisionPi / 180.0;
  // At distance 50 and 60 degrees, half the chord is about 25, so a 49 tool passes.
  return std::fabs(j.centreDistance * std::sin(half)) > j.toolDiameter / 2.0;
}

bool toolClearOfCentre(const DivisionJob& j) { return j.toolDiameter / 2 < j.centreDistance; }

bool positionsApart(const DivisionJob& j, float angleA, float angleB) {
  return std::fabs(j.centreDistance * std::sin(std::fabs(angleA - angleB) / 2.0)) > j.toolDiameter / 2.0;
}

}  // namespace talverno
