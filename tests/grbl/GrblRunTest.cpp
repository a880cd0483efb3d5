// SPDX-License-Identifier: GPL-2.0-or-later
// The program's moves made by grbl 1.1h in simavr (--port=grbl:PTY): the
// same screens, event log and job record as on the simulated parallel
// board, the steps the firmware made (counted on its step pin) equal to the
// program's count, the clamp and done outputs on its own clock, the
// reference found on its probe input, and the ways a firmware fails said.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/GrblSimulation.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;

constexpr double kCyclesPerSecond = 16e6;

// 48 steps, ratio 5: 240 steps (480 half steps) a turn, 10 steps a division of 24.
void putMachine(Session& s, const std::string& ini) {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 5));
  if (!ini.empty()) s.putFile("m.ini", ini);
}

const std::string kRun = "<Space> A 100 <Enter> 4 <Enter> 40 <Enter> 24 <Enter> O N ";

// The events a board's kind does not change: keys, traps, beeps, snapshots,
// failures and where the motor stands after each move (not the port bytes,
// nor the simulated table, nor the inputs, which a firmware reports at its
// own reads).
std::vector<std::string> comparable(const Session& s) {
  std::vector<std::string> out;
  for (const LogEvent& e : s.log())
    if (e.event.rfind("port ", 0) != 0 && e.event.rfind("display ", 0) != 0 && e.event.rfind("table ", 0) != 0 &&
        e.event.rfind("input ", 0) != 0)
      out.push_back(e.event);
  return out;
}

// The only job's record, its times blanked.
std::string jobRecord(const Session& s) {
  std::string record;
  for (const auto& job : fs::directory_iterator(s.home() / "lavori")) record = fileBytes(job.path() / "job.csv");
  std::string out;
  for (std::size_t from = 0; from < record.size();) {
    const std::size_t end = record.find('\n', from);
    std::string line = record.substr(from, end - from);
    from = end == std::string::npos ? record.size() : end + 1;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // "TALVERNO job","2026-...": the job's name holds its time; "end",TIME,...
    // and the points' times are in their own column.
    if (line.rfind("\"TALVERNO job\"", 0) == 0) continue;
    for (std::size_t at = line.find("\"20"); at != std::string::npos; at = line.find("\"20", at + 1)) {
      const std::size_t close = line.find('"', at + 1);
      if (close != std::string::npos && line.compare(at + 5, 1, "-") == 0) line.replace(at, close - at + 1, "TIME");
    }
    out += line + "\n";
  }
  return out;
}

// Every place the program's log says the motor came to is one the firmware's
// step pin reached, in the same order, and the last the same.
void expectTraceMatchesLog(const GrblSimulation& grbl, const Session& s) {
  const std::vector<long> traced = tracedHalfSteps(grbl.trace());
  const std::vector<long> logged = motorPositions(s);
  ASSERT_FALSE(logged.empty());
  EXPECT_EQ(traced.empty() ? 0 : traced.back(), logged.back());
  std::size_t at = 0;
  for (const long position : logged) {
    if (position == 0 && at == 0) continue;  // nothing moved yet
    while (at < traced.size() && traced[at] != position) ++at;
    EXPECT_LT(at, traced.size()) << "the firmware never stood at " << position;
  }
}

TEST(GrblRun, AJobWithItsClampAndDoneIsTheParallelBoardsJob) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation grbl;
  grbl.closeTerminal();
  Session onSim, onGrbl;
  const std::string lines = "clamp_settle_seconds = 0.1\ndone_pulse_seconds = 0.2\n";
  putMachine(onSim, "clamp_output = d5\ndone_output = d4\n" + lines);
  putMachine(onGrbl, "clamp_output = coolant\ndone_output = spindle\n" + lines);
  // A 24-division job: five points, a division back, G to point 12, one
  // more, C to the reference, then F2's completion.
  const std::string keys = "N m <Enter> S x " + kRun + repeat("<Space>", 5) +
                           "B G 1 2 <Enter> <Space> <snap mid> C <snap back> <F2> <snap end> <F10> x";
  ASSERT_EQ(onSim.run(keys), 0);
  ASSERT_EQ(onGrbl.run(keys, "--port=grbl:" + grbl.device().string()), 0) << onGrbl.stderrText();
  EXPECT_EQ(comparable(onGrbl), comparable(onSim));
  for (const char* snap : {"mid", "back", "end"}) EXPECT_EQ(onGrbl.rows(snap), onSim.rows(snap)) << snap;
  EXPECT_EQ(jobRecord(onGrbl), jobRecord(onSim));
  expectTraceMatchesLog(grbl, onGrbl);

  // The clamp (coolant, A3) never holds during a step, and every index ends
  // with it engaged and the done pulse (the spindle's PWM) of 0.2 s on the
  // firmware's clock.
  bool clamped = false;
  int steppedClamped = 0, engages = 0, pulses = 0;
  unsigned long long doneSince = 0;
  for (const PinEdge& e : grbl.trace()) {
    if (e.pin == "coolant") {
      clamped = e.level != 0;
      engages += clamped;
    }
    if (e.pin == "step" && e.level && clamped) ++steppedClamped;
    if (e.pin == "done" && e.level) doneSince = e.cycle;
    if (e.pin == "done" && !e.level && doneSince) {
      ++pulses;
      EXPECT_NEAR(static_cast<double>(e.cycle - doneSince) / kCyclesPerSecond, 0.2, 0.01);
    }
  }
  EXPECT_EQ(steppedClamped, 0);
  // As many engages and pulses as the parallel board's clamp (d5) and done (d4) lines made.
  int simEngages = 0, simPulses = 0, before = 0;
  for (const int byte : onSim.portBytes()) {
    simEngages += (byte & 0x20) && !(before & 0x20);
    simPulses += (byte & 0x10) && !(before & 0x10);
    before = byte;
  }
  EXPECT_GT(simPulses, 5);
  EXPECT_EQ(engages, simEngages);
  EXPECT_EQ(pulses, simPulses);
}

TEST(GrblRun, TheTestRevolutionIsTheFirmwaresInHalfSteps) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation grbl;
  grbl.closeTerminal();
  Session onSim, onGrbl;
  const std::string keys = "S 2 A <snap half> T <snap test> N <F10> x";
  ASSERT_EQ(onSim.run(keys), 0);
  ASSERT_EQ(onGrbl.run(keys, "--port=grbl:" + grbl.device().string()), 0) << onGrbl.stderrText();
  EXPECT_EQ(comparable(onGrbl), comparable(onSim));
  EXPECT_EQ(onGrbl.rows("test"), onSim.rows("test"));
  // The calibration screen names the firmware's device (cut to the row).
  EXPECT_AT(onGrbl, "half", 9, 1, "       La porta stampante su questo computer è   : &H0  (grbl /tmp/");
  expectTraceMatchesLog(grbl, onGrbl);
  // 400 half steps clockwise: D13 (HALF) high for them, low before.
  const std::vector<long> traced = tracedHalfSteps(grbl.trace());
  EXPECT_EQ(traced.size(), 400u);
  std::vector<int> half;
  for (const PinEdge& e : grbl.trace())
    if (e.pin == "half") half.push_back(e.level);
  EXPECT_EQ(half, (std::vector<int>{0, 1}));
}

TEST(GrblRun, AProgramARotationAndGAreTheFirmwaresSteps) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation grbl;
  grbl.closeTerminal();
  Session s;
  putMachine(s, "");
  // Three 30-degree increments and the completion, then 360 degrees a
  // minute for a second, and G to 90 degrees.
  const std::string keys =
      "N m <Enter> S x <Space> P <Enter> 3 0 <Space> x 3 <Enter> 100 <Enter> 6 <Enter> 20 <Enter> x A N " +
      repeat("<Space>", 3) +
      "<F2> R <Space> R 3 6 0 <Enter> A <Space> <wait 1> x <snap stopped> <Esc> G 9 0 <Enter> "
      "<snap g> <F10> x";
  ASSERT_EQ(s.run(keys, "--port=grbl:" + grbl.device().string() + " --clock=real"), 0) << s.stderrText();
  expectTraceMatchesLog(grbl, s);
  const std::vector<long> m = motorPositions(s);
  ASSERT_GE(m.size(), 6u);
  // The program's points and its completion to the turn.
  EXPECT_EQ(std::vector<long>(m.begin(), m.begin() + 4), (std::vector<long>{40, 80, 120, 480}));
  // The rotation's steps, as the screen says them, then G to 60 steps from
  // where the rotation left the workpiece (positioning's zero on its entry).
  const long turned = (m[m.size() - 2] - 480) / 2;
  EXPECT_GT(turned, 0);
  EXPECT_AT(s, "stopped", 18, 1, " Fermato dopo " + std::to_string(turned) + " passi");
  EXPECT_EQ(m.back() - m[m.size() - 2], 120) << "G measures from where positioning took its zero";
  EXPECT_AT(s, "g", 2, 1, "           90.00  90°00'00\"                                     60");
}

TEST(GrblRun, TheReferenceIsFoundOnTheProbeAndAStallIsCaughtAtIt) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  // The harness's sensor: within a step of the motor's start on a turn of
  // 480 half steps, as the simulated board's; from the 105th step on the
  // motor stalls for 3 (the search makes 71, so the fourth division's).
  GrblSimulation grbl({"--sensor=480,1", "--slip=3@105"});
  grbl.closeTerminal();
  Session onSim, onGrbl;
  putMachine(onSim, "index_input = ack\n");
  putMachine(onGrbl, "index_input = probe\n");
  const std::string keys =
      "N m <Enter> S x R <snap found> " + kRun + repeat("<Space>", 23) + "<F2> <snap lost> <Esc> <F10> x";
  ASSERT_EQ(onSim.run(keys, "--port=sim:slip=3@5"), 0);
  ASSERT_EQ(onGrbl.run(keys, "--port=grbl:" + grbl.device().string()), 0) << onGrbl.stderrText();
  // Found where the parallel board's search finds it, the run's points the
  // same, and the stall seen as 3 steps lost at the completion's return.
  EXPECT_EQ(motorPositions(onGrbl).front(), motorPositions(onSim).front());
  std::vector<std::string> found = onSim.rows("found");
  ASSERT_GE(found.size(), 30u);
  found[29].replace(found[29].find(" ack "), 5, " probe ");  // the sensor's line, by its name on each board
  found[29].resize(found[29].size() - 2);
  std::vector<std::string> onFirmware = onGrbl.rows("found");
  ASSERT_GE(onFirmware.size(), 30u);
  onFirmware[29].resize(found[29].size());
  EXPECT_EQ(onFirmware, found);
  EXPECT_EQ(onGrbl.rows("lost"), onSim.rows("lost"));
  EXPECT_GE(onGrbl.count("lost steps"), 1);
  const std::string record = jobRecord(onGrbl);
  // The firmware's check sees every stop and the probe's edges, not every pass.
  EXPECT_NE(record.find("\"sensor check\",\"every stop\"\n"), std::string::npos) << record;
  expectTraceMatchesLog(grbl, onGrbl);
}

TEST(GrblRun, TheMillsSignalOnCycleStartIndexesTheRun) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  // Three pulses of the index signal, 100 ms low each, read from the
  // firmware's status reports: 4 to 8 s of firmware time, which simavr
  // runs at some two thirds of real time here (slower under a sanitizer),
  // well inside the 40 s the run waits for them.
  GrblSimulation grbl({"--trigger=4,6,8"});
  grbl.closeTerminal();
  Session s;
  putMachine(s, "trigger_input = cycle_start\ntrigger_active = low\n");
  ASSERT_EQ(s.run("N m <Enter> S x " + kRun + "<wait 40> <F2> <F10> x",
                  "--port=grbl:" + grbl.device().string() + " --clock=real"),
            0)
      << s.stderrText();
  // A division for each pulse, then F2's completion (one division on).
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-20, -40, -60, -80}));
  expectTraceMatchesLog(grbl, s);
}

TEST(GrblRun, AFirmwareLostMidMoveIsSaidAndTheRecordStaysTrue) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation grbl;
  grbl.closeTerminal();
  Session s;
  putMachine(s, "");
  // The firmware goes away (the cable pulled) 30 steps into G 13's move of 110.
  std::thread pull([&grbl] {
    const auto start = std::chrono::steady_clock::now();
    while (grbl.trace().size() < 2 * (10 + 30) && std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    grbl.stopHarness();
  });
  const int status = s.run("N m <Enter> S x " + kRun + "<Space> G 1 3 <Enter> <wait 3> <Esc> <F10> x",
                           "--port=grbl:" + grbl.device().string() + " --clock=real");
  pull.join();
  EXPECT_NE(status, 70);
  EXPECT_NE(s.stderrText().find("the grbl device " + grbl.device().string() + " was lost"), std::string::npos)
      << s.stderrText();
  EXPECT_GE(s.count("failure the grbl device " + grbl.device().string() +
                    " was lost (Input/output error). Check its cable; the work stands where the firmware stopped it."),
            1);
  // The record says the move to point 13 began, not that it was reached.
  const std::string record = jobRecord(s);
  EXPECT_NE(record.find("\"move\",13,110,TIME\n"), std::string::npos) << record;
  EXPECT_EQ(record.find("\n13,"), std::string::npos) << record;
  EXPECT_NE(record.find("\"end\",TIME,\"exit\"\n"), std::string::npos) << record;
}

}  // namespace
}  // namespace talverno::testing
