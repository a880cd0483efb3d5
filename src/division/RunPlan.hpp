// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The points of an automatic run as whole steps from its reference: equal
// divisions of a turn, or a program of unequal increments. Every move of the
// run goes to a point's own step count, so that no error adds up whatever
// order the points are visited in.
#include <cstdint>
#include <vector>

#include "division/DivisionJob.hpp"
#include "division/DivisionPlan.hpp"
#include "drive/DriveScale.hpp"

namespace talverno {

class RunPlan {
 public:
  // `divisionCount` equal divisions of a turn of `stepsPerTurn` steps.
  static RunPlan equal(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount);
  // Points at the running sums of the increments (angle units), from 0: a
  // program that closes the turn (sum 360 degrees) ends one increment short
  // of it, the last increment being the completion; a shorter one has a
  // point at its end, and its completion is the rest of the turn.
  static RunPlan program(DivisionMode mode, std::int32_t stepsPerTurn, const std::vector<std::int64_t>& increments);

  bool isProgram() const { return !angles_.empty(); }
  int points() const;
  // Steps from the reference to point i, in the run's sense.
  long pointSteps(int i) const;
  // The completion from point i: one more division, or after the last
  // point of a program the rest of the turn.
  long stepsToNext(int i) const;
  // The return move from point i to the reference, completing the turn.
  long stepsBack(int i) const;
  // The moves of a run from wherever the workpiece stands (`standing`:
  // steps from the reference in the run's sense, any number of turns):
  // to point `target`, the next point on (forward) or by the shorter way
  // round (B and G); F2's completion from point `at`, one division on, or
  // from a move cut short the rest of the turn to the reference; C's return
  // from point `at` to the reference, completing the turn. Steps in the
  // run's sense (negative: back).
  long stepsToReach(int target, long standing, bool shorterWay) const;
  long completionSteps(int at, long standing, bool moveCut) const;
  long returnSteps(int at, long standing) const;
  // A program point's exact angle, degrees from the reference.
  double exactAngle(int i) const;
  // The one rule of both kinds of run: the table values of point i, where
  // it stands against its exact angle (degrees) when placed at `steps`, and
  // the largest such error of the placement.
  PointRecord pointRecord(const DivisionJob& job, const DriveScale& scale, int i) const;
  double pointError(const DriveScale& scale, int i, long steps) const;
  double largestError(const DriveScale& scale) const;
  std::int64_t angleUnits(int i) const { return angles_[static_cast<std::size_t>(i)]; }

 private:
  DivisionMode mode_ = DivisionMode::Whole;
  std::int32_t stepsPerTurn_ = 0;
  float divisionCount_ = 0;
  std::vector<std::int64_t> angles_;  // a program's points, angle units from the reference
};

// An angle (units) in steps of a turn: exact when whole, else the nearest
// step (halves to even) or, in whole mode, the step below.
long stepsOfAngle(std::int64_t units, std::int32_t stepsPerTurn, DivisionMode mode);
// Whether every point of a program stands on a whole step of the turn.
bool programWholeSteps(const std::vector<std::int64_t>& increments, std::int32_t stepsPerTurn);
// The sum of a program's increments, angle units.
std::int64_t programTotal(const std::vector<std::int64_t>& increments);
// The largest angle, degrees at the workpiece, between a program point placed
// at its nearest step and its exact angle.
double largestProgramError(const RunPlan& plan, const DriveScale& scale);
// Whether two points of the plan fall on the same step (or go backwards).
bool pointsOnDistinctSteps(const RunPlan& plan);
// Whether every two neighbouring points of a program, the closing gap to
// the reference included, stand apart for the tool (as the equal divisions).
bool programPointsApart(const DivisionJob& job, const RunPlan& plan);
// The table values of a program's point i.
PointRecord programPointRecord(const DivisionJob& job, const DriveScale& scale, const RunPlan& plan, int i);
// Where a program's point i stands against its exact angle, degrees.
double programPointError(const DriveScale& scale, const RunPlan& plan, int i, long steps);

}  // namespace talverno
