// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/AngleMove.hpp"

#include <cmath>

#include "division/AngleText.hpp"
#include "division/RunPlan.hpp"
#include "drive/DriveScale.hpp"

namespace talverno {

namespace {

double degreesWithinTurn(double degrees) {
  const double d = std::fmod(degrees, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace

std::optional<AngleReached> angleMove(std::string_view typed, long fromReference, std::int32_t stepsPerTurn) {
  const auto angle = parseSignedAngle(typed);
  if (!angle) return std::nullopt;
  const long turn = stepsPerTurn;
  const long present = withinTurn(fromReference, turn);
  AngleReached r;
  const double presentDegrees = stepDegrees(present, stepsPerTurn);
  if (angle->sign == 0) {
    const std::int64_t units = angle->units % kAngleUnitsPerTurn;
    r.asked = degreesOf(units);
    // The shorter way round; half a turn counter-clockwise.
    const long move = withinTurn(stepsOfAngle(units, stepsPerTurn, DivisionMode::Nearest) - present, turn);
    r.move = move > turn / 2 ? move - turn : move;
  } else {
    const long steps = stepsOfAngle(angle->units, stepsPerTurn, DivisionMode::Nearest);
    r.move = angle->sign == '-' ? -steps : steps;
    r.asked = degreesWithinTurn(presentDegrees + (angle->sign == '-' ? -1 : 1) * degreesOf(angle->units));
  }
  r.reached = stepDegrees(withinTurn(present + r.move, turn), stepsPerTurn);
  return r;
}

}  // namespace talverno
