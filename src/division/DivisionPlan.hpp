// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The plan of a division: points, their geometry and the whole-step moves,
// as pure functions of the job and the drive scale.
#include <cstdint>
#include <vector>

#include "console/DrawingView.hpp"
#include "division/DivisionJob.hpp"
#include "drive/DriveScale.hpp"

namespace talverno {

// Pi as the program takes it, in every angle of the division geometry, the
// positioning readout and the drawings.
inline constexpr double kDivisionPi = 3.141592653589;

struct PointRecord {
  int pointNumber = 0;     // i + 1
  float x = 0, y = 0;      // mm from the object's centre
  double centreAngle = 0;  // degrees, without sign
  double stepsDone = 0;    // ideal steps from the reference, without sign
};

// Whether one division is a whole number of the steps the board makes for a
// turn (stepsPerTurn), decided exactly. The possible-divisions list, the
// count check, the moves and the table all follow this one number.
bool wholeStepsPerDivision(const DriveScale& scale, double divisionCount);
// Every whole count from 2 to stepsPerTurn that divides it, in order.
std::vector<int> possibleDivisionCounts(const DriveScale& scale);
// Whether the configuration's exact turn is the board's whole steps per
// turn; when not, the points' angles are those of the steps made.
bool wholeStepsPerTurn(const DriveScale& scale);
// The whole part of divisionCount.
int pointCount(const DivisionJob& job);
// The whole part of stepsPerTurn / divisionCount, exact for a whole count.
long stepsPerDivision(std::int32_t stepsPerTurn, float divisionCount);
// The whole part of (360 - centre angle of point i) / stepAngle: the steps
// that complete the turn back to the reference.
long returnSteps(std::int32_t stepsPerTurn, float divisionCount, int pointIndex);

// How the automatic run places its points.
enum class DivisionMode {
  Whole,    // only counts of whole steps per division, each move that many
  Nearest,  // any count: each point at the step nearest its exact angle
};
// Steps from the reference to point i: i times the steps per division, or
// in nearest mode round(i x stepsPerTurn / divisionCount), halves to even,
// so that no error adds up.
long pointSteps(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int pointIndex);
// The move from point i - 1 to point i (for i = point count, the completion).
long stepsToPoint(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int pointIndex);
// The return move from point i to the reference, completing the turn.
long stepsBack(DivisionMode mode, std::int32_t stepsPerTurn, float divisionCount, int pointIndex);
// Where point i stands against its exact angle i x 360 / divisionCount, in
// workpiece degrees, once the board has made `steps` steps from the
// reference (positive: past it): the step rounding of the target, the
// nearest-step placement, a turn that is not whole steps.
double pointAngleError(const DriveScale& scale, float divisionCount, int pointIndex, long steps);
// The largest angle, in degrees at the workpiece, between a point placed in
// nearest mode and its exact angle i x 360 / divisionCount.
double largestNearestError(const DriveScale& scale, float divisionCount);
// The job's division count and the fields that follow from it: the angle
// between two divisions and the steps of one from the real ratio.
void setDivisionCount(DivisionJob& job, float divisionCount, const DriveScale& scale);
// The table values of point i.
PointRecord pointRecord(const DivisionJob& job, const DriveScale& scale, int pointIndex,
                        DivisionMode mode = DivisionMode::Whole);
// The point of the division circle at a centre angle (degrees from the
// reference, in the job's sense): its X, Y and angle.
void placeOnCircle(PointRecord& r, const DivisionJob& job, double centreAngle);
// Pixels per millimetre: the object's diameter is 400 pixels.
double drawingScale(const DivisionJob& job);
// Where a point of table coordinates (mm) is drawn.
console::Point drawingPosition(const DivisionJob& job, double x, double y);
// The tool's radius in the drawing.
double toolRadiusPixels(const DivisionJob& job);

}  // namespace talverno
