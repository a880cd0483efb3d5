// SPDX-License-Identifier: GPL-2.0-or-later
// The physical move as a machinist meets it: the clamp never under a step,
// the stop key, keys pressed while the table moves, the shorter way round,
// the reference search and the backlash measurement, each checked against
// the simulated board in the event log.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// The one job record's rows.
std::string jobRecord(const Session& s) {
  std::string all;
  for (const auto& e : std::filesystem::directory_iterator(s.home() / "lavori")) all += fileBytes(e.path() / "job.csv");
  return all;
}

int risingEdges(const std::vector<int>& bytes) {
  int n = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i)
    if ((bytes[i] & 8) && (i == 0 || !(bytes[i - 1] & 8))) ++n;
  return n;
}

// A 90:1 worm under a 200-step motor at half step: 36,000 steps a turn,
// 100 a degree, at 1/32 s a step.
void putWorm(Session& s, const std::string& ini = "") {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 90));
  if (!ini.empty()) s.putFile("m.ini", ini);
}

// The automatic run of `count` divisions on the worm, clockwise (its many
// possible counts are listed on a page of their own first).
std::string wormRun(const std::string& count) {
  return routes::toModeChoice("m") + "A x 100 <Enter> 1 <Enter> 40 <Enter> " + count + " <Enter> O N ";
}

// 48 full steps direct, as the other session tests' small machine.
void put48(Session& s, const std::string& ini = "") {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  if (!ini.empty()) s.putFile("m.ini", ini);
}

TEST(Clamp, NoStepIsMadeWithTheClampEngagedWhateverWayTheRunIsLeft) {
  const std::string clamp =
      "clamp_output = d5\nclamp_settle_seconds = 0.5\ndone_output = d4\ndone_pulse_seconds = 0.2\n";
  const std::string run = routes::toAutomaticRun("m", "100", "6", "20", "8") + "<Space> <Space> ";
  struct Case {
    const char* name;
    std::string keys;
    int steps;  // at least, in all
  };
  // Two indexes of 6 steps, then the moves after the run.
  const Case cases[] = {
      {"P, then the arrows", run + "P <Up> <Up> <snap after> <F10> x", 14},
      {"Esc, then the test revolution", run + "<Esc> 2 T <snap after> <F10> x", 12 + 48},
      {"F2, then positioning again", run + "<F2> R <Up> <snap after> <F10> x", 12 + 6 + 1},
      {"F1 help, then the run again",
       routes::toAutomaticRun("m", "100", "6", "20", "8") + "<F1> x x <Space> <snap after> <F10> x", 6},
  };
  for (const Case& c : cases) {
    Session s;
    put48(s, clamp);
    s.run(c.keys);
    const std::vector<int> bytes = s.portBytes();
    std::string why;
    EXPECT_TRUE(portBytesLegal(bytes, why, 0x30, 0x20)) << c.name << ": " << why;
    // The clamp was engaged in the run, and the run's indexes each pulsed done.
    bool engaged = false;
    for (int b : bytes) engaged = engaged || (b & 0x20);
    EXPECT_TRUE(engaged) << c.name;
    EXPECT_GE(risingEdges(bytes), c.steps) << c.name << ": moves were made after the run";
  }
}

TEST(StopKey, EscStopsALongMoveWhereTheScreenAndTheBoardAgree) {
  // G 180 is 18,000 steps (9 minutes at 1/32 s); Esc a minute in.
  Session s;
  putWorm(s);
  s.run(routes::toPositioning("m") + "G 1 8 0 <Enter> <wait 60> <Esc> <snap stopped> <F10> x");
  const long motor = s.lastMotor();
  EXPECT_GT(motor, 1800);
  EXPECT_LT(motor, 2000);
  EXPECT_AT(s, "stopped", 28, 1, " Movimento fermato : il pezzo è a ");
  // The values line shows the steps made, as the board has them.
  EXPECT_NE(s.row("stopped", 2).find(" " + std::to_string(motor) + " "), std::string::npos)
      << s.row("stopped", 2) << " / motor " << motor;
  // Esc was the stop, not a key for later: positioning goes on.
  EXPECT_AT(s, "stopped", 27, 2, "< Posizionamento Fine >");
}

TEST(StopKey, EscStopsDownTheRampWithARampSet) {
  Session s;
  putWorm(s, "ramp_start_seconds = 0.25\nramp_steps = 40\n");
  s.run(routes::toPositioning("m") + "G 1 8 0 <Enter> <wait 60> <Esc> <snap stopped> <F10> x");
  // The last steps slow down again: the final step's period is the ramp's start.
  std::vector<double> highs;
  for (const LogEvent& e : s.log())
    if (e.event.rfind("port ", 0) == 0 && (std::stoi(e.event.substr(5)) & 8)) highs.push_back(e.seconds);
  ASSERT_GT(highs.size(), 100u);
  const double last = highs[highs.size() - 1] - highs[highs.size() - 2];
  const double cruise = highs[highs.size() / 2] - highs[highs.size() / 2 - 1];
  EXPECT_NEAR(cruise, 0.03125, 1e-3);
  EXPECT_GT(last, 0.15);
  EXPECT_AT(s, "stopped", 28, 1, " Movimento fermato");
}

TEST(StopKey, EscStopsTheReturnAndGoToAPointInTheRunAndTheRecordSaysSo) {
  // 90:1, 24 divisions (1,500 steps each), clockwise. G 13 from point 1 is
  // 18,000 steps; Esc ten seconds in.
  Session s;
  putWorm(s);
  s.run(wormRun("24") + "G 1 3 <Enter> <wait 10> <Esc> <snap stopped> <F10> x");
  const long motor = s.lastMotor();
  EXPECT_LT(motor, -300);
  EXPECT_GT(motor, -340);
  EXPECT_AT(s, "stopped", 57, 4, "Movimento fermato : il pezzo è a ");
  // Recorded as a stop towards point 13 where the board stands, and not as point 13.
  const std::string job = jobRecord(s);
  EXPECT_NE(job.find("\"stop\",13," + std::to_string(-motor) + ","), std::string::npos) << job;
  EXPECT_EQ(job.find("\n13,"), std::string::npos) << job;
}

TEST(StopKey, EscStopsTheReturnToTheReferenceAndTheCompletion) {
  // C at point 2 returns 34,500 steps (18 minutes); F2 at point 2 makes
  // 1,500 (47 s). Esc stops each where the screen says.
  struct Case {
    const char* name;
    std::string keys;
    long moved;  // steps of the stopped move, at least
  } cases[] = {
      {"C", wormRun("24") + "<Space> C <wait 20> <Esc> <snap stopped> <F10> x", 600},
      {"F2", wormRun("24") + "<Space> <F2> <wait 20> <Esc> <snap stopped> x <snap end> <F10> x", 600},
  };
  for (const Case& c : cases) {
    Session s;
    putWorm(s);
    s.run(c.keys);
    const std::vector<long> m = motorPositions(s);
    ASSERT_EQ(m.size(), 2u) << c.name;
    EXPECT_LT(m[1], m[0] - c.moved) << c.name;
    EXPECT_GT(m[1], m[0] - 1500) << c.name;
    EXPECT_AT(s, "stopped", 57, 4, "Movimento fermato : il pezzo è a ") << c.name;
  }
}

TEST(StopKey, F2CutsAnIndexShortAndCompletesTheTurnFromWhereItStopped) {
  Session s;
  putWorm(s);
  // Point 2 is 1,500 steps (47 s) on: F2 twenty seconds in.
  s.run(wormRun("24") + "<Space> <wait 20> <F2> <snap end> <F10> x");
  const std::vector<long> m = motorPositions(s);
  ASSERT_GE(m.size(), 2u);
  EXPECT_GT(m[m.size() - 2], -1500);  // the index was cut short
  EXPECT_EQ(m.back(), -36000);        // and the turn completed to the reference
  EXPECT_AT(s, "end", 11, 33, "TERMINE PROGRAMMA !");
}

TEST(RunKeys, KeysPressedWhileTheTableMovesAreNotOrdersForLater) {
  // 12 divisions of 3,000 steps (94 s a move); three spaces during the first move.
  Session s;
  putWorm(s);
  s.run(wormRun("12") +
        "<Space> <wait 5> <Space> <wait 5> <Space> <wait 5> B "
        "<wait 5> <Space> <snap one> <F10> x");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-3000}));
  EXPECT_EQ(s.count("beep"), 1 + 4);  // the start-up's, then each key dropped
}

TEST(RunKeys, OnTheRealClockToo) {
  // 200 half steps a turn, 4 divisions: 50 steps, 1.6 s a move at 1/32 s.
  // Three spaces half a second apart during the first move.
  Session s;
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 100, "mezzo passo", 0.03125, "riduzione ", 1));
  s.run(routes::toModeChoice("m") +
            "A 100 <Enter> 1 <Enter> 40 <Enter> 4 <Enter> O N <Space> <wait 0.4> <Space> "
            "<wait 0.4> <Space> <wait 0.4> <Space> <wait 2> <F10> x",
        "--clock=real");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-50}));
  EXPECT_EQ(s.count("beep"), 1 + 3);
}

TEST(RunKeys, GoToAPointTakesTheShorterWayRound) {
  Session s;
  putWorm(s);
  // Point 23 is 3,000 steps back, point 22 then 1,500 more (the long way
  // round was 33,000 steps and 34,500).
  s.run(wormRun("24") + "G 2 3 <Enter> <snap at23> B <snap at22> <F10> x");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{3000, 4500}));
  EXPECT_AT(s, "at23", 4, 1, "   23");
  EXPECT_AT(s, "at22", 5, 1, "   22");
}

TEST(ReferenceSearch, StartedOnTheMarkItBacksOffByALittle) {
  Session s;
  putWorm(s, "index_input = ack\n");
  s.run(routes::toPositioning("m") + "R <snap found> <F10> x");
  EXPECT_LT(risingEdges(s.portBytes()), 3600);  // less than a tenth of a turn
  EXPECT_AT(s, "found", 30, 2, "R = Riferimento  ack .03°  tolleranza 2 passi (.02°)  controllo attivo");
}

TEST(ReferenceSearch, EscStopsIt) {
  Session s;
  putWorm(s, "index_input = ack\n");
  // A degree past the mark the approach way, then R: the search has almost
  // the whole turn to go (37 minutes at twice the delay).
  s.run(routes::toPositioning("m") + "G 1 <Enter> R <wait 20> <Esc> <snap stopped> <F10> x");
  EXPECT_AT(s, "stopped", 28, 1, " Movimento fermato");
  EXPECT_LT(risingEdges(s.portBytes()), 100 + 400);
}

TEST(BacklashMeasurement, TheWorkpieceIsBroughtBackWhereItStood) {
  // 10 steps of lash on the board; the needle moves on the 11th step. The
  // table stood at the simulated board's start.
  Session s;
  putWorm(s);
  s.run(routes::toPositioning("m") + "M " + repeat("<Space>", 11) + " S N <snap back> <F10> x",
        "--port=sim:backlash=10");
  const std::vector<long> t = tablePositions(s);
  ASSERT_GE(t.size(), 2u);
  EXPECT_NE(t.front(), 0);  // the preload moved it
  EXPECT_EQ(t.back(), 0) << "the table stands where it stood before M";
  EXPECT_AT(s, "back", 27, 2, "< Posizionamento Fine >");
}

}  // namespace
}  // namespace talverno::testing
