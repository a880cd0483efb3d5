// SPDX-License-Identifier: GPL-2.0-or-later
// The geometry rules of a division request, on worked examples.
#include <gtest/gtest.h>

#include "division/GeometryChecks.hpp"

namespace talverno {
namespace {

DivisionJob request(float object, float tool, float distance, float count = 16) {
  DivisionJob j;
  j.objectDiameter = object;
  j.toolDiameter = tool;
  j.centreDistance = distance;
  j.divisionCount = count;
  j.divisionAngle = 360.0f / count;
  return j;
}

TEST(GeometryChecks, MaterialIsLeftOnlyWhenTheToolStaysInsideTheRim) {
  struct Case {
    float object, tool, distance;
    bool left;
  } cases[] = {
      {100, 6, 20, true},    // 50 - 20 = 30 > 3
      {100, 20, 40, false},  // 50 - 40 = 10, not more than 10
      {100, 19.9f, 40, true}, {100, 1, 50, false}, {100, 1, 60, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(materialLeft(request(c.object, c.tool, c.distance)), c.left)
        << c.object << " " << c.tool << " " << c.distance;
}

// 16 divisions at 20 mm: half the distance between neighbours is
// 20 x sin 11.25 degrees = 3.9018, so a tool of 7.8 passes and 7.81 does not.
TEST(GeometryChecks, NeighbouringDivisionsMustStandApart) {
  struct Case {
    float tool, distance, count;
    bool apart;
  } cases[] = {
      {7.8f, 20, 16, true}, {7.81f, 20, 16, false}, {7.8036f, 20, 16, true}, {7.804f, 20, 16, false},
      {1, 40, 360, false},  {0.5f, 40, 360, true},  {1, 40, 251, true},      {1, 40, 252, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(divisionsApart(request(100, c.tool, c.distance, c.count)), c.apart)
        << c.tool << " at " << c.distance << ", " << c.count;
}

TEST(GeometryChecks, TheManualToolAndItsPositions) {
  EXPECT_TRUE(toolClearOfCentre(request(100, 4, 20)));
  EXPECT_FALSE(toolClearOfCentre(request(100, 40, 20)));
  EXPECT_FALSE(toolClearOfCentre(request(100, 40.5f, 20)));
  // 4 mm tool at 20 mm: two positions stand apart beyond 2 x asin(2 / 20) = 11.48 degrees.
  const DivisionJob j = request(100, 4, 20);
  const float degree = 3.141592653589f / 180;
  EXPECT_FALSE(positionsApart(j, 0, 11.4f * degree));
  EXPECT_TRUE(positionsApart(j, 0, 11.6f * degree));
  EXPECT_TRUE(positionsApart(j, 11.6f * degree, 0));
}

}  // namespace
}  // namespace talverno
