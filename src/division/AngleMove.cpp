// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/AngleMove.hpp"

#include <cmath>

#include "division/AngleText.hpp"
#include "division/RunPlan.hpp"

namespace talverno {

namespace {

double degreesWithinTurn(double degrees) {
  const double d = std::fmod(degrees, 360.0);
  return d < 0 ? d + 360.0 : d;
}

// A turn's steps where a turn is not whole steps: the nearest to `units`
// of angle (halves to even, as the whole-turn count is rounded).
long nearestSteps(double units, const DriveScale& scale) {
  return static_cast<long>(std::nearbyint(units * scale.exactStepsPerTurn / static_cast<double>(kAngleUnitsPerTurn)));
}

// The steps of a move to an angle: on a whole turn exactly, in whole counts.
long absoluteMove(std::int64_t units, long fromZero, const DriveScale& scale) {
  if (scale.wholeTurn()) {
    const long turn = scale.stepsPerTurn;
    const long present = withinTurn(fromZero, turn);
    // The shorter way round; half a turn counter-clockwise.
    const long move = withinTurn(stepsOfAngle(units, scale.stepsPerTurn, DivisionMode::Nearest) - present, turn);
    return move > turn / 2 ? move - turn : move;
  }
  double delta = degreesOf(units) - degreesWithinTurn(scale.degreesOf(fromZero));
  if (delta > 180) delta -= 360;
  if (delta <= -180) delta += 360;
  return nearestSteps(delta * static_cast<double>(kAngleUnitsPerDegree), scale);
}

}  // namespace

AngleAsked angleMove(std::string_view typed, long fromZero, const DriveScale& scale) {
  AngleAsked a;
  if (typed.find(',') != std::string_view::npos) {
    a.refusal = AngleRefusal::Comma;
    return a;
  }
  AngleFault fault = AngleFault::None;
  const auto angle = parseSignedAngle(typed, &fault);
  if (!angle) {
    a.refusal = fault == AngleFault::SixtyOrMore ? AngleRefusal::SixtyOrMore : AngleRefusal::NotAnAngle;
    return a;
  }
  if (angle->units > kAngleUnitsPerTurn) {
    a.refusal = AngleRefusal::BeyondATurn;
    return a;
  }
  AngleReached& r = a.move;
  const double present = std::fmod(scale.degreesOf(fromZero), 360.0);
  if (angle->sign == 0) {
    const std::int64_t units = angle->units % kAngleUnitsPerTurn;
    r.asked = degreesOf(units);
    r.move = absoluteMove(units, fromZero, scale);
  } else {
    const long steps = scale.wholeTurn() ? stepsOfAngle(angle->units, scale.stepsPerTurn, DivisionMode::Nearest)
                                         : nearestSteps(static_cast<double>(angle->units), scale);
    r.move = angle->sign == '-' ? -steps : steps;
    r.asked = degreesWithinTurn(present + (angle->sign == '-' ? -1 : 1) * degreesOf(angle->units));
  }
  r.reached = std::fmod(scale.degreesOf(fromZero + r.move), 360.0);
  return a;
}

}  // namespace talverno
