// SPDX-License-Identifier: GPL-2.0-or-later
// grbl 1.1h itself, in simavr at 16 MHz behind a pseudo-terminal: it boots
// and answers as on an Arduino, and the steps its pins make are the steps
// it was told, at the rate it was told. The ground the grbl: port stands on.
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "support/GrblSimulation.hpp"

namespace talverno::testing {
namespace {

constexpr double kCyclesPerSecond = 16e6;

// The rising edges of the step pin after `from` edges of the trace, with the
// direction pin's level at each.
struct Steps {
  std::vector<unsigned long long> cycles;
  std::vector<int> direction;
};
Steps stepsIn(const std::vector<PinEdge>& trace, std::size_t from = 0) {
  Steps s;
  int direction = 0;
  for (std::size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].pin == "dir") direction = trace[i].level;
    if (i >= from && trace[i].pin == "step" && trace[i].level == 1) {
      s.cycles.push_back(trace[i].cycle);
      s.direction.push_back(direction);
    }
  }
  return s;
}

// Waits for the move to end: the state back to Idle at `position`.
bool idleAt(GrblSimulation& grbl, const std::string& position, double seconds) {
  for (int i = 0; i < seconds * 10; ++i) {
    grbl.send("?");
    const std::string report = grbl.readUntil(">", 0.1);
    if (report.find("<Idle|MPos:" + position) != std::string::npos) return true;
  }
  return false;
}

TEST(GrblFirmware, BootsAnswersAndMakesTheStepsItIsTold) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation grbl;
  grbl.send("\x18");  // a soft reset, as the program connects
  // Its banner; then whatever it says once (error:7 for the first boot's
  // empty EEPROM, its defaults taken) is let pass.
  std::string start = grbl.readUntil("]\r\n", 5);
  start += grbl.readUntil("\x01", 0.5);
  EXPECT_NE(start.find("Grbl 1.1h ['$' for help]"), std::string::npos) << start;
  const std::string settings = grbl.command("$$");
  EXPECT_NE(settings.find("$100="), std::string::npos) << settings;
  // One unit a step, a rate and an acceleration above what the moves ask.
  for (const char* setting : {"$100=1", "$110=60000", "$120=100000"})
    EXPECT_NE(grbl.command(setting).find("ok"), std::string::npos) << setting;

  // 400 steps at 512 a second (the shortest delay the program takes).
  EXPECT_NE(grbl.command("G90 G1 X400 F30720").find("ok"), std::string::npos);
  ASSERT_TRUE(idleAt(grbl, "400.000", 30));
  const Steps out = stepsIn(grbl.trace());
  ASSERT_EQ(out.cycles.size(), 400u);
  EXPECT_TRUE(std::all_of(out.direction.begin(), out.direction.end(), [](int d) { return d == 0; }));
  // At cruise (the middle half): on average 1/512 s to a microsecond (grbl's own integer
  // ticks), and each interval within 10 us of it (its segments, and the
  // serial interrupt of each status query).
  std::vector<double> intervals;
  for (std::size_t i = 100; i + 1 < 300; ++i)
    intervals.push_back(static_cast<double>(out.cycles[i + 1] - out.cycles[i]) / kCyclesPerSecond * 1e6);
  const auto [least, most] = std::minmax_element(intervals.begin(), intervals.end());
  EXPECT_NEAR(static_cast<double>(out.cycles[299] - out.cycles[100]) / 199 / kCyclesPerSecond * 1e6, 1953.125, 1.0);
  EXPECT_NEAR(*least, 1953.125, 10.0);
  EXPECT_NEAR(*most, 1953.125, 10.0);
  std::sort(intervals.begin(), intervals.end());
  std::cout << "cruise intervals (us): least " << *intervals.begin() << ", median " << intervals[intervals.size() / 2]
            << ", most " << intervals.back() << "\n";

  // Back to 0: as many steps the other way.
  const std::size_t before = grbl.trace().size();
  EXPECT_NE(grbl.command("G1 X0").find("ok"), std::string::npos);
  ASSERT_TRUE(idleAt(grbl, "0.000", 30));
  const Steps back = stepsIn(grbl.trace(), before);
  EXPECT_EQ(back.cycles.size(), 400u);
  EXPECT_TRUE(std::all_of(back.direction.begin(), back.direction.end(), [](int d) { return d == 1; }));
}

}  // namespace
}  // namespace talverno::testing
