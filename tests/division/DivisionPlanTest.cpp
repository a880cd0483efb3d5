// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "division/DivisionPlan.hpp"

namespace talverno {
namespace {

// Checks the arithmetic that turns a division job and a drive scale into point records, step
// counts and drawing positions. The first tests use a job and a scale filled in directly; later
// ones take the scale from deriveDriveScale, which brings in the rounding of a turn to whole
// steps. Whole mode is held to exact divisibility, nearest mode to the rounded exact position of
// each point. Point indexes start at 0, at the reference, while the recorded point number starts
// at 1.
DivisionJob job(float count, float distance, bool clockwise, float object = 100, float tool = 8) {
  DivisionJob j;
  j.divisionCount = count;
  j.divisionAngle = 360.0f / count;
  j.centreDistance = distance;
  j.clockwise = clockwise;
  j.objectDiameter = object;
  j.toolDiameter = tool;
  return j;
}

// Leaves exactStepsPerTurn at its default, and its argument holds at most 32767. Tests of larger
// turns, or of turns that are not whole steps, therefore fill the scale another way.
DriveScale scale(std::int16_t stepsPerTurn) {
  DriveScale s;
  s.stepsPerTurn = stepsPerTurn;
  s.stepAngle = 360.0f / stepsPerTurn;
  return s;
}

TEST(DivisionPlan, FirstRowsOf16DivisionsOfA48StepTurn) {
  struct Row {
    float x, y;
    double angle, steps;
  } rows[] = {{20, 0, 0, 0},
              {18.478f, -7.654f, 22.5, 3},
              {14.142f, -14.142f, 45, 6},
              {7.654f, -18.478f, 67.5, 9},
              {0, -20, 90, 12}};
  // Direction only mirrors y: at 22.5 degrees both runs have x = 20 cos 22.5 = 18.478, with y =
  // -7.654 clockwise and +7.654 the other way. Angle and steps stay positive in both.
  for (bool clockwise : {true, false})
    for (int i = 0; i < 5; ++i) {
      PointRecord r = pointRecord(job(16, 20, clockwise), scale(48), i);
      EXPECT_EQ(r.pointNumber, i + 1);
      EXPECT_NEAR(r.x, rows[i].x, 5e-4);
      EXPECT_NEAR(r.y, clockwise ? rows[i].y : -rows[i].y, 5e-4);
      EXPECT_NEAR(r.centreAngle, rows[i].angle, 1e-4);
      EXPECT_NEAR(r.stepsDone, rows[i].steps, 1e-9);
    }
  EXPECT_EQ(stepsPerDivision(48, 16), 3);
  EXPECT_EQ(returnSteps(48, 16, 2), 42);  // point 3 at 45 degrees
  // Index 0 has made no steps, yet the return is a full turn and not 0.
  EXPECT_EQ(returnSteps(48, 16, 0), 48);  // a whole turn from the first point
}

TEST(DivisionPlan, WholeStepQuantitiesAreExact) {
  struct Case {
    std::int16_t stepsPerTurn;
    float count;
    int points;
    long perDivision;
  } cases[] = {{1000, 4, 4, 250}, {7200, 75, 75, 96}, {200, 2.5f, 2, 80}, {48, 16, 16, 3}, {600, 60, 60, 10}};
  // A fractional count keeps only its whole points but divides the turn by the full value: 2.5
  // gives 2 points, 200 / 2.5 = 80 steps apart.
  for (const auto& c : cases) {
    EXPECT_EQ(pointCount(job(c.count, 20, true)), c.points);
    EXPECT_EQ(stepsPerDivision(c.stepsPerTurn, c.count), c.perDivision);
  }
  // Index 74 is the last of 75 points: 74 x 96 = 7104 steps and 74 x 4.8 = 355.2 degrees, one
  // division short of the turn.
  PointRecord last = pointRecord(job(75, 20, true), scale(7200), 74);
  EXPECT_NEAR(last.centreAngle, 355.2, 1e-3);
  EXPECT_NEAR(last.stepsDone, 7104, 1e-9);
  PointRecord second = pointRecord(job(2.5f, 20, true), scale(200), 1);
  EXPECT_NEAR(second.centreAngle, 144, 1e-4);
}

TEST(DivisionPlan, MapsMillimetresToTheDrawing) {
  DivisionJob j = job(4, 40, true);
  // Drawing y grows downwards, so a negative y in millimetres lands lower: at 4 pixels a
  // millimetre, -40 is 160 pixels below a centre at (320, 240).
  const console::Point p = drawingPosition(j, 0, -40);
  EXPECT_NEAR(p.x, 320, 1e-9);
  EXPECT_NEAR(p.y, 400, 1e-9);
  EXPECT_NEAR(toolRadiusPixels(job(16, 20, true, 100, 8)), 16, 1e-9);
  EXPECT_NEAR(drawingScale(job(16, 20, true, 100)) * 20, 80, 1e-9);
  // The scale follows the object's diameter so that its radius spans 200 pixels: 4 pixels a
  // millimetre for 100 mm, 8 for 50 mm.
  EXPECT_NEAR(drawingScale(job(16, 20, true, 50)) * 25, 200, 1e-9);
}

}  // namespace
}  // namespace talverno

namespace talverno {
namespace {

TEST(DivisionPlan, WholeStepsAreDecidedOnTheStepsTheBoardMakes) {
  struct Case {
    float motorSteps;
    const char* mode;
    double ratio;
    float count;
    bool whole;
  } cases[] = {
      {48, "passo intero", 30, 2, true},
      {200, "passo intero", 50, 16, true},
      {200, "passo intero", 100, 25, true},
      {48, "passo intero", 60, 36, true},
      {48, "passo intero", 1, 18, false},
      {48, "passo intero", 1, 16, true},
      {200, "passo intero", 1, 2.5f, true},
      {200, "mezzo passo", 2.5, 7, false},
      {200, "mezzo passo", 2.5, 8, true},
      {48, "passo intero", 1.0 / 3, 16, true},
      // 129.6 real steps a turn, 130 for the board: 2 divisions of 65 steps.
      {48, "passo intero", 2.7, 2, true},
      // 62.5 real steps a turn, 62 for the board: 2.5 divisions would be 24.8.
      {50, "passo intero", 1.25, 2.5f, false},
      {50, "passo intero", 1.25, 2, true},
      {200, "passo intero", 1, 3, false},
      {200, "passo intero", 1, 0.5f, true},
      {200, "passo intero", 1, 1.6f, true},
      {200, "passo intero", 1, 1.7f, false},
  };
  for (const auto& c : cases) {
    MachineConfig m;
    m.stepsPerRev = c.motorSteps;
    // Half steps double the turn: 200 x 2 x 2.5 = 1000, which 8 divides into 125 steps and 7 does
    // not. Without the doubling, 500 / 8 would fail.
    m.stepMode = std::string(c.mode) == "mezzo passo" ? StepMode::Half : StepMode::Full;
    m.ratio = c.ratio;
    // The count is a float, so 1.6f is not exactly 1.6 and 200 / 1.6f must still pass as 125
    // steps, while 1.7 gives about 117.6 and fails.
    EXPECT_EQ(wholeStepsPerDivision(deriveDriveScale(m), c.count), c.whole)
        << c.motorSteps << " " << c.mode << " ratio " << c.ratio << " count " << c.count;
  }
}

// Above a million steps a turn, T / (T - 1) is within a millionth of 1: the
// list and the check must still tell T - 1 from T.
TEST(DivisionPlan, TheListIsTheDivisorsOfLargeTurns) {
  for (std::int32_t turn : {2'000'000, 1'999'999, 1'000'002, 1'000'001, 288'000}) {
    DriveScale d;
    d.stepsPerTurn = turn;
    // Both turn fields get the same value, which makes this a drive whose turn is whole steps.
    d.exactStepsPerTurn = turn;
    std::vector<int> divisors;
    for (int n = 2; n <= turn; ++n)
      if (turn % n == 0) divisors.push_back(n);
    // Comparing vectors fixes the order as well: ascending from 2, without 1, and ending with the
    // turn itself at one step a division.
    EXPECT_EQ(possibleDivisionCounts(d), divisors) << turn;
    // turn % (turn - 1) is 1 for these turns, so the count just below the turn never divides it.
    EXPECT_FALSE(wholeStepsPerDivision(d, turn - 1)) << turn;
    EXPECT_TRUE(wholeStepsPerDivision(d, turn)) << turn;
  }
}

TEST(DivisionPlan, AnAngleFollowsTheStepsMadeWhereATurnIsNotWholeSteps) {
  MachineConfig m;
  m.stepsPerRev = 50;
  m.stepMode = StepMode::Full;
  m.ratio = 1.25;
  const DriveScale d = deriveDriveScale(m);
  // 50 x 1.25 = 62.5 exact steps, of which the board makes 62. The asserts stop the test here if
  // the scale lacks that half-step difference, since the expectations below depend on it.
  ASSERT_EQ(d.stepsPerTurn, 62);
  ASSERT_FALSE(wholeStepsPerTurn(d));
  const PointRecord second = pointRecord(job(2, 40, true), d, 1);
  EXPECT_EQ(second.stepsDone, 31);
  EXPECT_NEAR(second.centreAngle, 31 * 360 / 62.5, 1e-4);  // 178.56, not 180
  // At 180 degrees x would be -40, about 0.013 away from this value, so the tolerance of 1e-3
  // tells the two angles apart.
  EXPECT_NEAR(second.x, 40 * std::cos(178.56 * kDivisionPi / 180), 1e-3);
}

TEST(DivisionPlan, TheWholeStepsTestAgreesWithTheMotorOnEveryCount) {
  // For whole steps per turn, a count is accepted exactly when the motor's
  // whole number of steps per turn divides into it.
  for (auto [steps, ratio] :
       {std::pair{48.0f, 30.0}, {200.0f, 50.0}, {200.0f, 100.0}, {48.0f, 60.0}, {200.0f, 0.5}, {400.0f, 2.5}}) {
    MachineConfig m;
    m.stepsPerRev = steps;
    m.stepMode = StepMode::Full;
    m.ratio = ratio;
    const DriveScale d = deriveDriveScale(m);
    // Runs up to one step a division. ASSERT ends the test at the first disagreement instead of
    // reporting thousands of counts.
    for (int n = 2; n <= d.stepsPerTurn; ++n)
      ASSERT_EQ(wholeStepsPerDivision(d, n), d.stepsPerTurn % n == 0)
          << steps << " x " << ratio << ", " << n << " divisions";
  }
}

}  // namespace
}  // namespace talverno

namespace talverno {
namespace {

TEST(DivisionPlan, NearestStepsPlaceEveryPointAtItsRoundedExactPosition) {
  MachineConfig m;
  m.stepsPerRev = 200;
  m.stepMode = StepMode::Half;
  m.ratio = 90;
  const DriveScale d = deriveDriveScale(m);
  ASSERT_EQ(d.stepsPerTurn, 36000);
  for (float n : {7.0f, 37.0f, 127.0f}) {
    double largest = 0;
    for (int i = 0; i <= static_cast<int>(n); ++i) {
      // Each point is rounded from the reference, so errors do not add up: with 7 divisions, point
      // 4 is at 20571.43 and gives 20571, whereas four rounded divisions of 5143 would give 20572.
      const long expected = std::llround(i * 36000.0 / n);  // no halves: n is odd
      EXPECT_EQ(pointSteps(DivisionMode::Nearest, 36000, n, i), expected) << n << " divisions, point " << i;
      if (static_cast<float>(i) < n)
        largest = std::max(largest, std::fabs(static_cast<double>(expected) * 0.01 - i * 360.0 / n));
    }
    EXPECT_EQ(pointSteps(DivisionMode::Nearest, 36000, n, static_cast<int>(n)), 36000);  // the completion ends a turn
    // The reported error is in degrees, at 0.01 a step. For 7 divisions the worst point is 3/7 of
    // a step off, about 0.0043.
    EXPECT_NEAR(largestNearestError(d, n), largest, 1e-12) << n;
    EXPECT_LE(largest, 0.005);
  }
  // The whole mode is the steps per division, point after point.
  EXPECT_EQ(pointSteps(DivisionMode::Whole, 48, 16, 5), 15);
  // 48 / 16 is exactly 3 steps, so rounding changes nothing and both modes agree.
  EXPECT_EQ(pointSteps(DivisionMode::Nearest, 48, 16, 5), 15);
}

}  // namespace
}  // namespace talverno
