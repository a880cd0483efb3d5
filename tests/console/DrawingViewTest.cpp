// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <vector>

#include "support/FakeConsole.hpp"

namespace talverno::console {
namespace {

using testing::FakeConsole;

struct Drawing : ::testing::Test {
  FakeConsole f;
  DrawingView& d = f.console.drawing;
  void SetUp() override { d.enter(30); }
  int at(int x, int y) const { return f.console.frame.pixel(x, y); }
};

TEST_F(Drawing, StyleIsReadFromTheMostSignificantBit) {
  d.line({230, 240}, {410, 240}, 15, 0xFF00);
  std::vector<std::pair<int, int>> dashes;  // start and length of each run
  for (int x = 225; x <= 415; ++x)
    if (at(x, 240) == 15) {
      if (dashes.empty() || at(x - 1, 240) != 15) dashes.push_back({x, 0});
      ++dashes.back().second;
    }
  ASSERT_EQ(dashes.size(), 12u);
  EXPECT_EQ(dashes.front(), std::make_pair(230, 8));
  EXPECT_EQ(dashes[1].first, 246);
  EXPECT_EQ(dashes.back(), std::make_pair(406, 5));
  EXPECT_EQ(d.lastPoint().x, 410);
}

TEST_F(Drawing, ClearBitsLeaveThePictureAsItWas) {
  d.pixel({5, 10}, 4);
  d.line({0, 10}, {31, 10}, 14, 0xF000);
  EXPECT_EQ(at(0, 10), 14);
  EXPECT_EQ(at(3, 10), 14);
  EXPECT_EQ(at(4, 10), 0);
  EXPECT_EQ(at(5, 10), 4);
  EXPECT_EQ(at(16, 10), 14);
}

TEST_F(Drawing, CirclesAreClippedToTheViewport) {
  d.setViewport({1, 50}, {638, 425}, 14);
  EXPECT_EQ(at(0, 49), 14);  // the border lies just outside the viewport
  EXPECT_EQ(at(639, 426), 14);
  EXPECT_EQ(at(300, 49), 14);
  d.circle({320, 60}, 30, 13);
  EXPECT_EQ(at(350, 60), 13);
  EXPECT_EQ(at(290, 60), 13);
  EXPECT_EQ(at(320, 90), 13);
  EXPECT_EQ(at(320, 30), 0);     // above the viewport: not drawn
  EXPECT_EQ(at(320, 49), 14);    // the border stays
  d.circle({630, 240}, 20, 13);  // partly off the right of the viewport
  EXPECT_EQ(at(610, 240), 13);
  EXPECT_EQ(at(639, 240), 14);
  EXPECT_EQ(d.lastPoint().x, 630);  // the centre is the last point
}

TEST_F(Drawing, BoxesAndLinesFromTheLastPoint) {
  d.box({10, 20}, {30, 40}, 15);
  EXPECT_EQ(at(10, 20), 15);
  EXPECT_EQ(at(30, 30), 15);
  EXPECT_EQ(at(20, 40), 15);
  EXPECT_EQ(at(20, 30), 0);
  d.circle({100, 100}, 5, 2);
  d.lineTo({120, 100}, 3);
  EXPECT_EQ(at(110, 100), 3);
  EXPECT_EQ(at(100, 100), 3);  // the line starts at the circle's centre
}

TEST_F(Drawing, ShapesOfAnySizeAreClippedBeforeTheyAreDrawn) {
  const auto start = std::chrono::steady_clock::now();
  d.line({320, 240}, {3e9, 240}, 15);  // longer than 2^31 pixels
  EXPECT_EQ(at(639, 240), 15);
  d.line({-1e30, -1e30}, {1e30, -1e30}, 2);  // entirely above the screen
  d.line({-1e38, 100}, {1e38, 100}, 4, 0xFF00);
  EXPECT_EQ(at(0, 100) + at(8, 100), 4);  // dashes: one of two cells 8 pixels apart
  d.circle({320, 240 + 1e9}, 1e9, 13);    // a huge circle through the centre
  EXPECT_EQ(at(320, 240), 13);
  d.circle({320, 240}, 1e9, 12);  // round the whole screen: nothing
  d.circle({1e30, 1e30}, 5, 12);
  d.circle({320, 240}, std::nan(""), 12);
  d.lineTo({320, 0}, 9);  // from a last point far off screen
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_NE(at(x, y), 12) << x << "," << y;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 100);  // the whole lot, sanitizers included
}

}  // namespace
}  // namespace talverno::console
