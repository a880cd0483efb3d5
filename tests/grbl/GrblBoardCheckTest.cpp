// SPDX-License-Identifier: GPL-2.0-or-later
// --port-test=grbl:DEVICE against grbl in simavr: the settings it needs,
// the coolant output on the firmware's clock, one turn each way counted on
// the step pin; and the ways it cannot start.
#include <gtest/gtest.h>

#include <string>

#include "support/GrblSimulation.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

constexpr double kCyclesPerSecond = 16e6;

TEST(GrblBoardCheck, WalksTheBoardOnTheFirmware) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation grbl;
  grbl.closeTerminal();
  Session s;  // its own work directory: no other test's lock in the way
  const std::string out =
      commandOutput("TALVERNO_HOME='" + s.home().string() +
                    "' '" TALVERNO_BINARY "' --port-test=grbl:" + grbl.device().string() + " 2>&1; echo status $?");
  EXPECT_NE(out.find("Board check on grbl 1.1h at " + grbl.device().string() + ", 115200 baud."), std::string::npos)
      << out;
  EXPECT_NE(out.find("Done: the firmware is idle.\nstatus 0"), std::string::npos) << out;
  // 200 steps one way, then 200 back (the direction pin high for the first).
  int clockwise = 0, counterClockwise = 0, direction = 0;
  unsigned long long coolantOn = 0, coolantFor = 0;
  for (const PinEdge& e : grbl.trace()) {
    if (e.pin == "dir") direction = e.level;
    if (e.pin == "step" && e.level == 1) ++(direction ? clockwise : counterClockwise);
    if (e.pin == "coolant" && e.level == 1) coolantOn = e.cycle;
    if (e.pin == "coolant" && e.level == 0 && coolantOn) coolantFor = e.cycle - coolantOn;
  }
  EXPECT_EQ(clockwise, 200);
  EXPECT_EQ(counterClockwise, 200);
  // The output's 3 s dwell on the firmware's own clock, to a hundredth of a
  // second (grbl dwells in steps of its own and takes M9 after it).
  EXPECT_NEAR(static_cast<double>(coolantFor) / kCyclesPerSecond, 3.0, 0.01);
}

TEST(GrblBoardCheck, WhatCannotStartIsSaid) {
  struct Case {
    const char* option;
    const char* said;
    int status;
  } cases[] = {
      {"--port-test=grbl:/nonexistent/ttyUSB0", "cannot open the grbl device /nonexistent/ttyUSB0", 4},
      {"--port-test=grbl:/dev/null", "is not a serial device", 4},
      {"--port-test=grbl:/dev/ttyUSB0,baud=12345", "takes a rate from 9600 to 230400", 2},
      // The program itself starts only on a firmware that answers.
      {"--port=grbl:/nonexistent/ttyUSB0 --frontend=headless", "cannot open the grbl device /nonexistent/ttyUSB0", 4},
      {"--port=grbl:/dev/null --frontend=headless", "is not a serial device", 4},
  };
  for (const Case& c : cases) {
    Session s;
    const std::string out = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' " +
                                          std::string(c.option) + " 2>&1; echo status $?");
    EXPECT_NE(out.find(c.said), std::string::npos) << c.option << "\n" << out;
    EXPECT_NE(out.find("status " + std::to_string(c.status)), std::string::npos) << c.option << "\n" << out;
  }
}

}  // namespace
}  // namespace talverno::testing
