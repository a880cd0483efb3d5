// SPDX-License-Identifier: GPL-2.0-or-later
// Angle texts, programs of increments, the run plans made from them and the
// gear blank.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "division/AngleText.hpp"
#include "division/GearBlank.hpp"
#include "division/RunPlan.hpp"

namespace talverno {
namespace {

constexpr std::int64_t kDegree = kAngleUnitsPerDegree;
constexpr std::int64_t kMinute = 60 * kAngleUnitsPerSecond;
constexpr std::int64_t kSecond = kAngleUnitsPerSecond;

TEST(AngleText, DecimalAndDegreesMinutesSeconds) {
  struct Case {
    const char* text;
    std::optional<std::int64_t> units;
  };
  const Case cases[] = {
      {"90", 90 * kDegree},
      {"12.5", 12 * kDegree + 30 * kMinute},
      {".25", 15 * kMinute},
      {"  7  ", 7 * kDegree},
      {"12 30 15", 12 * kDegree + 30 * kMinute + 15 * kSecond},
      {"12 30", 12 * kDegree + 30 * kMinute},
      {"12\xF8"
       "30'15\"",
       12 * kDegree + 30 * kMinute + 15 * kSecond},                // CP437 degree sign, as typed
      {"12°30'15\"", 12 * kDegree + 30 * kMinute + 15 * kSecond},  // UTF-8 degree sign
      {"12d30m15s", 12 * kDegree + 30 * kMinute + 15 * kSecond},
      {"12D30M15S", 12 * kDegree + 30 * kMinute + 15 * kSecond},
      {"30'", 30 * kMinute},
      {"1d15s", kDegree + 15 * kSecond},
      {"0 0 0.5", kSecond / 2},
      {"10 59 59.9", 10 * kDegree + 59 * kMinute + 59 * kSecond + 9 * kSecond / 10},
      {"720", 720 * kDegree},
      // Refused: minutes or seconds of 60, decimals before the last part,
      // parts out of order, too many, signs, letters, nothing.
      {"12 60", std::nullopt},
      {"12 30 60", std::nullopt},
      {"12.5 30", std::nullopt},
      {"30'12\xF8", std::nullopt},
      {"1 2 3 4", std::nullopt},
      {"12d12d", std::nullopt},
      {"-5", std::nullopt},
      {"12x", std::nullopt},
      {"1.2.3", std::nullopt},
      {".", std::nullopt},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"12345678", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parseAngle(c.text), c.units) << "\"" << c.text << "\"";
  // Inside a program the blank-separated form is not an angle.
  EXPECT_EQ(parseAngle("12 30", false), std::nullopt);
  EXPECT_EQ(parseAngle("12d30m", false), 12 * kDegree + 30 * kMinute);
}

TEST(AngleText, SignsAndTheDegreesMinutesSecondsForm) {
  const auto plus = parseSignedAngle("+45");
  ASSERT_TRUE(plus);
  EXPECT_EQ(plus->sign, '+');
  EXPECT_EQ(plus->units, 45 * kDegree);
  const auto minus = parseSignedAngle(" -1d30m");
  ASSERT_TRUE(minus);
  EXPECT_EQ(minus->sign, '-');
  EXPECT_EQ(minus->units, kDegree + 30 * kMinute);
  EXPECT_EQ(parseSignedAngle("30")->sign, 0);
  EXPECT_FALSE(parseSignedAngle("+-3"));

  EXPECT_EQ(dmsText(90), "90°00'00\"");
  EXPECT_EQ(dmsText(12.504166666), "12°30'15\"");
  EXPECT_EQ(dmsText(359.99999), "360°00'00\"");  // rounded to the second, carried
  EXPECT_EQ(dmsText(-0.5), "-0°30'00\"");
  EXPECT_EQ(dmsText(-0.0001), "0°00'00\"");
  EXPECT_EQ(dmsText(1.0 / 3600 * 59.6), "0°01'00\"");
}

TEST(AngleProgram, IncrementsAndRepeats) {
  struct Case {
    const char* text;
    std::vector<double> degrees;  // expanded; empty when refused
    const char* badItem;
  };
  const Case cases[] = {
      {"30 x4 45 60x2", {30, 30, 30, 30, 45, 60, 60}, ""},
      {"90 x3", {90, 90, 90}, ""},
      {"90X3", {90, 90, 90}, ""},
      {"12.5 12d30m", {12.5, 12.5}, ""},
      {"10°30' x2", {10.5, 10.5}, ""},
      {"  45  ", {45}, ""},
      {"x4", {}, "x4"},  // nothing to repeat
      {"30 x0", {}, "x0"},
      {"30 x", {}, "x"},
      {"30 x2x", {}, "x2x"},
      {"30 0", {}, "0"},  // an increment is more than nothing
      {"30 -5", {}, "-5"},
      {"30 12 30", {30, 12, 30}, ""},  // blanks separate increments
      {"30 abc", {}, "abc"},
      {"", {}, ""},
      {"1 1 x100000", {}, "x100000"},  // one more than the most a program holds
      {"360 x2", {360, 360}, ""},      // a turn each at most (the total is the screen's to refuse)
      {"30 360.0001", {}, "360.0001"},
      {"9999999x26", {}, "9999999x26"},  // its sum overflowed before
  };
  for (const Case& c : cases) {
    const AngleProgram p = parseAngleProgram(c.text);
    std::vector<double> degrees;
    for (std::int64_t u : p.increments) degrees.push_back(degreesOf(u));
    EXPECT_EQ(degrees, c.degrees) << "\"" << c.text << "\"";
    EXPECT_EQ(p.badItem, c.badItem) << "\"" << c.text << "\"";
  }
  // An increment past a turn says the total the program came to with it.
  EXPECT_DOUBLE_EQ(parseAngleProgram("30 360.5").pastTurnDegrees, 390.5);
  EXPECT_DOUBLE_EQ(parseAngleProgram("9999999x26").pastTurnDegrees, 259999974.0);
  EXPECT_EQ(parseAngleProgram("30 x4").pastTurnDegrees, 0);
}

std::vector<std::int64_t> increments(const char* text) { return parseAngleProgram(text).increments; }

TEST(RunPlan, AProgramsPointsCompletionAndReturn) {
  // A program short of the turn has a point at its end; F2 makes the rest.
  const RunPlan open = RunPlan::program(DivisionMode::Whole, 200, increments("90 x3"));
  ASSERT_EQ(open.points(), 4);
  EXPECT_EQ(open.pointSteps(3), 150);
  EXPECT_EQ(open.stepsToNext(0), 50);
  EXPECT_EQ(open.stepsToNext(3), 50);
  EXPECT_EQ(open.stepsBack(2), 100);
  EXPECT_EQ(open.stepsBack(0), 200);  // a whole turn, as the equal divisions
  // One that closes the turn: its last increment is the completion.
  const RunPlan closed = RunPlan::program(DivisionMode::Whole, 200, increments("90 x4"));
  EXPECT_EQ(closed.points(), 4);
  EXPECT_EQ(closed.stepsToNext(3), 50);
  const RunPlan unequal = RunPlan::program(DivisionMode::Whole, 360, increments("30 x4 45 60x2"));
  EXPECT_EQ(unequal.points(), 8);
  EXPECT_EQ(unequal.pointSteps(5), 165);
  EXPECT_EQ(unequal.stepsToNext(7), 360 - 285);
  EXPECT_DOUBLE_EQ(unequal.exactAngle(7), 285);
}

TEST(RunPlan, WholeStepsNearestStepsAndNeighbours) {
  EXPECT_TRUE(programWholeSteps(increments("90 x3"), 200));
  EXPECT_FALSE(programWholeSteps(increments("30 x3"), 200));
  EXPECT_TRUE(programWholeSteps(increments("30 x3"), 36000));
  // 0.3 seconds of arc are whole steps of 4 320 000 a turn, exactly.
  EXPECT_TRUE(programWholeSteps(increments("0d0m0.3s"), 4'320'000));
  EXPECT_FALSE(programWholeSteps(increments("0d0m0.3s"), 4'320'001));
  // Nearest steps from the reference, never added up: 16.67, 33.33, 50.
  const RunPlan nearest = RunPlan::program(DivisionMode::Nearest, 200, increments("30 x3"));
  EXPECT_EQ(nearest.pointSteps(1), 17);
  EXPECT_EQ(nearest.pointSteps(2), 33);
  EXPECT_EQ(nearest.pointSteps(3), 50);
  DriveScale scale;
  scale.stepsPerTurn = 200;
  scale.exactStepsPerTurn = 200;
  EXPECT_NEAR(largestProgramError(nearest, scale), 0.6, 1e-9);
  EXPECT_TRUE(pointsOnDistinctSteps(nearest));
  EXPECT_FALSE(pointsOnDistinctSteps(RunPlan::program(DivisionMode::Nearest, 200, increments("0.5 x4"))));
  EXPECT_FALSE(pointsOnDistinctSteps(RunPlan::program(DivisionMode::Nearest, 200, increments("359.5"))));
  // Neighbours apart: the smallest gap decides, the gap back to the reference too.
  DivisionJob job;
  job.objectDiameter = 100;
  job.centreDistance = 40;
  job.toolDiameter = 10;  // apart when 40 sin(gap / 2) > 5: a gap of more than 14.36 degrees
  EXPECT_TRUE(programPointsApart(job, RunPlan::program(DivisionMode::Whole, 360, increments("15 x4"))));
  EXPECT_FALSE(programPointsApart(job, RunPlan::program(DivisionMode::Whole, 360, increments("15 14 90"))));
  EXPECT_FALSE(programPointsApart(job, RunPlan::program(DivisionMode::Whole, 360, increments("100 x3 50"))));
  EXPECT_TRUE(programPointsApart(job, RunPlan::program(DivisionMode::Whole, 360, increments("100 x3"))));
}

TEST(RunPlan, EqualDivisionsAsBefore) {
  // The equal plan is the division plan's own numbers.
  const RunPlan p = RunPlan::equal(DivisionMode::Whole, 48, 16);
  EXPECT_EQ(p.points(), 16);
  EXPECT_EQ(p.pointSteps(3), 9);
  EXPECT_EQ(p.stepsBack(2), 42);
  EXPECT_EQ(p.stepsToNext(15), 3);
  const RunPlan fractional = RunPlan::equal(DivisionMode::Whole, 200, 2.5f);
  EXPECT_EQ(fractional.points(), 2);
  EXPECT_EQ(fractional.stepsToNext(1), 80);
}

TEST(RunPlan, MovesFromWhereverTheWorkpieceStands) {
  // 36,000 steps, 24 divisions of 1,500.
  const RunPlan p = RunPlan::equal(DivisionMode::Whole, 36000, 24);
  struct Case {
    const char* what;
    long steps, expected;
  } cases[] = {
      {"the next point on", p.stepsToReach(1, 0, false), 1500},
      {"the next point on after a stop half-way", p.stepsToReach(1, 700, false), 800},
      {"the next point on after going back over the reference", p.stepsToReach(1, -36000, false), 1500},
      {"G 24 from point 1 by the shorter way", p.stepsToReach(23, 0, true), -1500},
      {"G 13 from point 1: half a turn, on", p.stepsToReach(12, 0, true), 18000},
      {"B from point 24 reached backwards", p.stepsToReach(22, -1500, true), -1500},
      {"the completion from point 1", p.completionSteps(0, 0, false), 1500},
      {"the completion from the last point, reached backwards", p.completionSteps(23, -1500, false), 1500},
      {"the completion from the last point", p.completionSteps(23, 34500, false), 1500},
      {"the completion after a move cut short", p.completionSteps(3, 5000, true), 31000},
      {"C from point 4", p.returnSteps(3, 4500), 31500},
      {"C from point 4 reached the other way", p.returnSteps(3, 4500 - 36000), 31500},
      {"C at the reference: a whole turn", p.returnSteps(0, 0), 36000},
  };
  for (const Case& c : cases) EXPECT_EQ(c.steps, c.expected) << c.what;
  // One division a turn: its completion is the whole turn.
  EXPECT_EQ(RunPlan::equal(DivisionMode::Whole, 400, 1).completionSteps(0, 0, false), 400);
}

TEST(GearBlank, DiametersDepthAndCutter) {
  struct Case {
    int teeth;
    double module;
    double outside, pitch, depth;
    int pitchCutter, moduleCutter;  // the Brown & Sharpe number, the module set's
  };
  const Case cases[] = {
      {20, 2, 44, 40, 4.5, 6, 3},         {12, 1, 14, 12, 2.25, 8, 1},    {13, 1, 15, 13, 2.25, 8, 1},
      {14, 1, 16, 14, 2.25, 7, 2},        {26, 1, 28, 26, 2.25, 4, 5},    {34, 1, 36, 34, 2.25, 4, 5},
      {35, 1.5, 55.5, 52.5, 3.375, 3, 6}, {134, 1, 136, 134, 2.25, 2, 7}, {135, 1, 137, 135, 2.25, 1, 8},
      {11, 1, 13, 11, 2.25, 0, 0},
  };
  for (const Case& c : cases) {
    const GearBlank g = gearBlank(c.teeth, c.module, CutterSet::DiametralPitch);
    EXPECT_DOUBLE_EQ(g.outsideDiameter, c.outside) << c.teeth;
    EXPECT_DOUBLE_EQ(g.pitchDiameter, c.pitch) << c.teeth;
    EXPECT_DOUBLE_EQ(g.wholeDepth, c.depth) << c.teeth;
    EXPECT_EQ(g.cutter, c.pitchCutter) << c.teeth;
    EXPECT_EQ(gearBlank(c.teeth, c.module, CutterSet::Module).cutter, c.moduleCutter) << c.teeth;
  }
  // 12 teeth per inch of pitch diameter: a module of 2.1167 mm.
  EXPECT_NEAR(gearBlank(30, moduleOfDiametralPitch(12), CutterSet::DiametralPitch).pitchDiameter, 63.5, 1e-9);
}

}  // namespace
}  // namespace talverno
