// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/RunPlan.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "division/AngleText.hpp"
#include "division/GeometryChecks.hpp"
#include "division/NearestQuotient.hpp"

namespace talverno {
namespace {

// Turns equal divisions or a program of increments into step positions, and works out moves, table
// values and errors from them. A program is kept as running angle sums, and a filled list is what
// marks the plan as one; equal divisions leave it empty and go to the division functions. Moves
// are differences of step positions, less where the workpiece stands, so rounding does not build
// up. Products of angle and steps are taken in this wide type before dividing.
__extension__ typedef __int128 Wide;

}  // namespace

// With 400 steps a turn, 240 degrees is 266.67 steps: 266 in whole mode, 267 in nearest mode.
long stepsOfAngle(std::int64_t units, std::int32_t stepsPerTurn, DivisionMode mode) {
  const Wide num = static_cast<Wide>(units) * stepsPerTurn, den = kAngleUnitsPerTurn;
  if (mode == DivisionMode::Whole) return static_cast<long>(num / den);
  return static_cast<long>(nearestQuotient(num, den));
}

RunPlan RunPlan::equal(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount) {
  RunPlan p;
  p.mode_ = mode;
  p.stepsPerTurn_ = stepsPerTurn;
  p.divisionCount_ = divisionCount;
  return p;
}

RunPlan RunPlan::program(DivisionMode mode, std::int32_t stepsPerTurn, const std::vector<std::int64_t>& increments) {
  RunPlan p;
  p.mode_ = mode;
  p.stepsPerTurn_ = stepsPerTurn;
  std::int64_t sum = 0;
  // The reference is itself a point, so even an empty list of increments gives a plan of one
  // point.
  p.angles_.push_back(0);
  for (std::int64_t increment : increments) {
    sum += increment;
    // Four increments of 90 degrees leave points at 0, 90, 180 and 270; two of 100 leave 0, 100
    // and 200, with 160 to complete.
    if (sum >= kAngleUnitsPerTurn) break;  // the turn closed: the last increment is the completion
    p.angles_.push_back(sum);
  }
  return p;
}

int RunPlan::points() const {
  if (isProgram()) return static_cast<int>(angles_.size());
  return static_cast<int>(std::floor(divisionCount_));
}

long RunPlan::pointSteps(int i) const {
  if (!isProgram()) return talverno::pointSteps(mode_, stepsPerTurn_, divisionCount_, i);
  if (i >= points()) return stepsPerTurn_;  // the reference, a turn on
  return stepsOfAngle(angleUnits(i), stepsPerTurn_, mode_);
}

// Differences of rounded positions add up to the turn: three increments of 120 degrees at 400
// steps move 133, 134 and 133.
long RunPlan::stepsToNext(int i) const {
  if (!isProgram()) return stepsToPoint(mode_, stepsPerTurn_, divisionCount_, i + 1);
  return pointSteps(i + 1) - pointSteps(i);
}

long RunPlan::stepsBack(int i) const {
  if (!isProgram()) return talverno::stepsBack(mode_, stepsPerTurn_, divisionCount_, i);
  return stepsPerTurn_ - pointSteps(i);
}

long RunPlan::stepsToReach(int target, long standing, bool shorterWay) const {
  const long turn = stepsPerTurn_;
  long steps = withinTurn(pointSteps(target) - standing, turn);
  // At 400 steps a turn, 300 forward becomes 100 back; exactly half a turn stays forward.
  if (shorterWay && steps > turn / 2) steps -= turn;
  return steps;
}

long RunPlan::completionSteps(int at, long standing, bool moveCut) const {
  const long turn = stepsPerTurn_;
  if (moveCut) return withinTurn(-standing, turn);
  // One division on from the point, whatever way the run came to it.
  const long steps = withinTurn(pointSteps(at) + stepsToNext(at) - standing, turn);
  // With a single point the next division is the whole turn, which reduces to zero; the full turn
  // is given instead so that the completion still moves.
  return steps == 0 && stepsToNext(at) > 0 ? turn : steps;
}

long RunPlan::returnSteps(int at, long standing) const {
  const long turn = stepsPerTurn_;
  // With 400 steps, point 100 and standing 500, this gives 300 + 100 - 500 = -100, brought up to
  // 300. A result of exactly one turn is kept, so a return from the reference goes right round.
  long back = stepsBack(at) + pointSteps(at) - standing;
  while (back > turn) back -= turn;
  while (back < 0) back += turn;
  return back;
}

// Valid only for a program and an index below its point count: equal divisions hold no angles to
// look up.
double RunPlan::exactAngle(int i) const { return degreesOf(angleUnits(i)); }

PointRecord RunPlan::pointRecord(const DivisionJob& job, const DriveScale& scale, int i) const {
  return isProgram() ? programPointRecord(job, scale, *this, i) : talverno::pointRecord(job, scale, i, mode_);
}

double RunPlan::pointError(const DriveScale& scale, int i, long steps) const {
  return isProgram() ? programPointError(scale, *this, i, steps) : pointAngleError(scale, divisionCount_, i, steps);
}

double RunPlan::largestError(const DriveScale& scale) const {
  return isProgram() ? largestProgramError(*this, scale) : largestNearestError(scale, divisionCount_);
}

bool programWholeSteps(const std::vector<std::int64_t>& increments, std::int32_t stepsPerTurn) {
  std::int64_t sum = 0;
  for (std::int64_t increment : increments) {
    sum += increment;
    // Testing the running sums covers the closing position too; an empty program passes.
    if ((static_cast<Wide>(sum) * stepsPerTurn) % kAngleUnitsPerTurn != 0) return false;
  }
  return true;
}

std::int64_t programTotal(const std::vector<std::int64_t>& increments) {
  return std::accumulate(increments.begin(), increments.end(), std::int64_t{0});
}

double largestProgramError(const RunPlan& plan, const DriveScale& scale) {
  double largest = 0;
  for (int i = 0; i < plan.points(); ++i)
    largest = std::max(largest, std::fabs(programPointError(scale, plan, i, plan.pointSteps(i))));
  return largest;
}

// The last comparison is with the position after the last point, so the completion must also take
// at least one step.
bool pointsOnDistinctSteps(const RunPlan& plan) {
  for (int i = 0; i < plan.points(); ++i)
    if (plan.pointSteps(i + 1) <= plan.pointSteps(i)) return false;
  return true;
}

bool programPointsApart(const DivisionJob& job, const RunPlan& plan) {
  const int n = plan.points();
  if (n < 2) return true;
  for (int i = 0; i < n; ++i) {
    const double next = i + 1 < n ? plan.exactAngle(i + 1) : 360.0;  // the last point's neighbour is the reference
    DivisionJob pair = job;
    // The gap goes in as the division angle of a copy, so the equal-division rule serves unequal
    // gaps and the caller's job stays unchanged.
    pair.divisionAngle = static_cast<float>(next - plan.exactAngle(i));
    if (!divisionsApart(pair)) return false;
  }
  return true;
}

// The exact angle is also used when the exact turn is not positive, which avoids dividing by it.
// Otherwise 100 steps of a 400.5-step turn are recorded as about 89.89 degrees.
PointRecord programPointRecord(const DivisionJob& job, const DriveScale& scale, const RunPlan& plan, int i) {
  PointRecord r;
  r.pointNumber = i + 1;
  r.stepsDone = static_cast<double>(plan.pointSteps(i));
  // Where a turn is not a whole number of steps, the angle the steps made.
  const double angle = wholeStepsPerTurn(scale) || scale.exactStepsPerTurn <= 0
                           ? plan.exactAngle(i)
                           : r.stepsDone * 360.0 / scale.exactStepsPerTurn;
  placeOnCircle(r, job, angle);
  return r;
}

double programPointError(const DriveScale& scale, const RunPlan& plan, int i, long steps) {
  // The negated test also catches a value that is not a number. At 400 steps, 133 steps against
  // 120 degrees gives -0.3, short of the point.
  if (!(scale.exactStepsPerTurn > 0)) return 0;
  return static_cast<double>(steps) * 360.0 / scale.exactStepsPerTurn - plan.exactAngle(i);
}

}  // namespace talverno
