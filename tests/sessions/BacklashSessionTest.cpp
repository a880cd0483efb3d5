// SPDX-License-Identifier: GPL-2.0-or-later
// Backlash take-up against the simulated board's table: with the lash
// covered every position is reached exactly; without it the table lags as
// the board's gears make it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// The board's gears as the simulated board has them: the table follows the
// motor once the gap of `lash` half steps is closed, starting counter-clockwise.
struct Gears {
  long lash, motor = 0, gap = 0;
  long table() const { return motor - gap; }
  void turn(long halfSteps) {
    motor += halfSteps;
    gap = std::min(0L, std::max(-lash, gap + halfSteps));
  }
};

// 200 full steps a turn, direct: a step is 1.8 degrees, two half steps.
void putMachine(Session& s, const std::string& ini) {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "passo intero", 0.03125, "riduzione ", 1));
  if (!ini.empty()) s.putFile("m.ini", ini);
}

TEST(Backlash, RandomArrowsReachEveryPositionExactlyWithTakeUp) {
  std::mt19937 random(std::random_device{}());
  for (const int lash : {1, 4, 7}) {
    for (const char* approach : {"ccw", "cw"}) {
      Session s;
      // 1.8 degrees a step: a backlash just over lash - 1 steps rounds up to lash.
      putMachine(s, "backlash_degrees = " + std::to_string(1.8 * lash - 0.5) + "\napproach = " + approach + "\n");
      std::string keys = "N m <Enter> S x ";
      std::vector<long> expected{0};  // the preload leaves the table where the zero is taken
      long at = 0;
      for (int k = 0; k < 25; ++k) {
        const bool up = random() % 2 == 0;
        keys += up ? "<Up> " : "<Down> ";
        at += up ? 2 : -2;
        expected.push_back(at);
      }
      s.run(keys + "<F10> x", "--port=sim:backlash=" + std::to_string(lash));
      const std::vector<long> table = tablePositions(s);
      ASSERT_EQ(table.size(), expected.size()) << lash << " " << approach;
      // The preload may move the table by up to the lash before the zero.
      const long zero = table.front();
      EXPECT_LE(std::labs(zero), 2L * lash);
      for (std::size_t i = 0; i < table.size(); ++i)
        EXPECT_EQ(table[i] - zero, expected[i])
            << "lash " << lash << ", " << approach << ", move " << i << " in " << keys;
    }
  }
}

TEST(Backlash, WithoutTakeUpTheTableLagsAsTheGearsSay) {
  for (const int lash : {3, 6}) {
    Session s;
    putMachine(s, "");
    s.run("N m <Enter> S x <Up> <Up> <Down> <Down> <Down> <Up> <F10> x", "--port=sim:backlash=" + std::to_string(lash));
    Gears gears{2L * lash};
    std::vector<long> expected;
    for (long move : {2, 2, -2, -2, -2, 2}) {
      gears.turn(move);
      expected.push_back(gears.table());
    }
    EXPECT_EQ(tablePositions(s), expected) << lash;
  }
}

// An automatic run clockwise after positioning counter-clockwise, with C
// back to the reference and F2 at the end: every point exactly in place.
TEST(Backlash, TheAutomaticRunReachesEveryPointAndTheReference) {
  for (const int lash : {2, 5}) {
    Session s;
    putMachine(s, "backlash_degrees = " + std::to_string(1.8 * lash) + "\n");
    s.run(
        "N m <Enter> S x <Up> <Space> A 100 <Enter> 4 <Enter> 20 <Enter> 8 <Enter> O N <Space> <Space> C "
        "<Space> <Space> <Space> <Space> <Space> <Space> <Space> <F2> <F10> x",
        "--port=sim:backlash=" + std::to_string(lash));
    const std::vector<long> table = tablePositions(s);
    // Preload, Up, the take-up before point 1, points 2 and 3, C, the run
    // again to point 8, then F2 round to the reference.
    ASSERT_EQ(table.size(), 14u);
    const long reference = table[1];
    EXPECT_EQ(table[2], reference);  // the take-up turns no workpiece
    EXPECT_EQ(table[3], reference - 50);
    EXPECT_EQ(table[4], reference - 100);
    EXPECT_EQ(table[5], reference - 400);  // C: round to the reference
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(table[5 + static_cast<std::size_t>(i)], reference - 400 - 50 * i) << i;
    EXPECT_EQ(table[13], reference - 800);  // F2
  }
}

TEST(Backlash, TheManualRunFinishesFromTheApproachSide) {
  Session s;
  putMachine(s, "backlash_degrees = 7.2\napproach = cw\n");
  s.run("N m <Enter> S x <Space> M 100 <Enter> 4 <Enter> 20 <Enter> N <Up> <Up> <Down> <Up> <F2> <F10> x",
        "--port=sim:backlash=4");
  const std::vector<long> table = tablePositions(s);
  ASSERT_EQ(table.size(), 5u);  // preload, then four arrows (no take-up: positioning left it clockwise)
  const long zero = table[0];
  EXPECT_EQ(table[1] - zero, 2);
  EXPECT_EQ(table[2] - zero, 4);
  EXPECT_EQ(table[3] - zero, 2);
  EXPECT_EQ(table[4] - zero, 4);
}

}  // namespace
}  // namespace talverno::testing

namespace talverno::testing {
namespace {

// The clock-high halves of every pulse, in order, as (start, length).
std::vector<std::pair<double, double>> pulses(const Session& s) {
  std::vector<std::pair<double, double>> out;
  double high = -1;
  for (const LogEvent& e : s.log()) {
    if (e.event.rfind("port ", 0) != 0) continue;
    const int b = std::stoi(e.event.substr(5));
    if (b & 8)
      high = e.seconds;
    else if (high >= 0)
      out.emplace_back(high, e.seconds - high), high = -1;
  }
  return out;
}

// A ramped division: first and last step at the start delay, constant
// acceleration between (1 / delay^2 grows by the same amount each step),
// the configured delay in the middle; a move of one step is not ramped.
TEST(Ramp, AMoveFollowsItsScheduleAndASingleStepIsNotRamped) {
  Session s;
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "passo intero", 0.03125, "riduzione ", 1));
  s.putFile("m.ini", "ramp_start_seconds = 0.25\nramp_steps = 4\n");
  s.run("N m <Enter> S x <Up> <Space> A 100 <Enter> 4 <Enter> 20 <Enter> 8 <Enter> O N <Space> <F10> x");
  const auto all = pulses(s);
  ASSERT_EQ(all.size(), 26u);  // Up, then one division of 25 steps
  EXPECT_NEAR(all[0].second, 0.03125 / 2, 1e-5);
  std::vector<double> delay;  // each step's whole delay: twice its high half
  for (std::size_t i = 1; i < all.size(); ++i) delay.push_back(2 * all[i].second);
  EXPECT_NEAR(delay.front(), 0.25, 2e-5);
  EXPECT_NEAR(delay.back(), 0.25, 2e-5);
  for (std::size_t k = 0; k < delay.size(); ++k) EXPECT_NEAR(delay[k], delay[delay.size() - 1 - k], 2e-5) << k;
  const double v0 = 1 / (0.25 * 0.25), v1 = 1 / (0.03125 * 0.03125);
  for (std::size_t k = 0; k < 4; ++k) {
    EXPECT_GT(delay[k], delay[k + 1]) << k;
    EXPECT_NEAR(1 / (delay[k] * delay[k]), v0 + (v1 - v0) * static_cast<double>(k) / 4, 0.02 * v1) << k;
  }
  for (std::size_t k = 4; k + 4 < delay.size(); ++k) EXPECT_NEAR(delay[k], 0.03125, 2e-5) << k;
  // Each step starts when the one before it ends: the schedule never drifts.
  for (std::size_t i = 2; i < all.size(); ++i) EXPECT_NEAR(all[i].first - all[i - 1].first, delay[i - 2], 2e-5) << i;
}

}  // namespace
}  // namespace talverno::testing

namespace talverno::testing {
namespace {

std::string fileText(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The lash row 26 of positioning shows (`length` characters) in a new
// session on the files the first one saved.
std::string lashOnReload(const Session& s, int length) {
  Session again;
  again.putFile("m.tav", fileText(s.home() / "m.tav"));
  again.putFile("m.ini", fileText(s.home() / "m.ini"));
  again.run("N m <Enter> S x <snap pos>");
  return again.text("pos", 26, 20, length);
}

// The dial-indicator measurement against a board with 7 steps of lash: the
// eighth step moves the needle, so 7 steps are the lash; saved, the next
// load takes it up.
// A lash that cannot be saved (NAME.ini a folder): said, and taken up for
// the session all the same.
TEST(BacklashMeasurement, ALashThatCannotBeSavedHoldsForTheSession) {
  Session s;
  putMachine(s, "");
  std::filesystem::create_directory(s.home() / "m.ini");
  s.run("N m <Enter> S x M " + repeat("<Space>", 8) + " S S <snap unsaved> x <snap pos> <F10> x",
        "--port=sim:backlash=7");
  EXPECT_AT(s, "unsaved", 14, 12, "Gioco non salvato: vale fino all'uscita.");
  EXPECT_AT(s, "pos", 26, 20, "M = Gioco 7 passi, antiorario");
  EXPECT_NE(s.stderrText().find("the measured backlash was not saved"), std::string::npos) << s.stderrText();
}

TEST(BacklashMeasurement, FindsTheSimulatedLashAndSavesIt) {
  Session s;
  putMachine(s, "");
  s.run(
      "N m <Enter> S x <snap pos> M <snap dial> " + repeat("<Space>", 8) + " <snap counted> S <snap result> S <F10> x",
      "--port=sim:backlash=7");
  EXPECT_AT(s, "pos", 26, 20, "M = Misura del gioco");
  EXPECT_AT(s, "dial", 2, 26, "MISURA DEL GIOCO DEL RIDUTTORE");
  EXPECT_AT(s, "counted", 14, 12, "Passi fatti in senso orario : 8 ");
  EXPECT_AT(s, "result", 8, 12, "Gioco misurato : 7 passi, pari a 12.6 gradi del pezzo");
  EXPECT_AT(s, "result", 12, 12, "Vuoi salvarlo nel file m.ini (S / N) ? ");
  // The table stood still for seven steps and moved on the eighth.
  const std::vector<long> table = tablePositions(s);
  ASSERT_GE(table.size(), 9u);
  const std::size_t first = table.size() - 8;
  for (std::size_t i = first; i < first + 7; ++i) EXPECT_EQ(table[i], table[first - 1]) << i;
  EXPECT_EQ(table.back(), table[first - 1] - 2);
  EXPECT_NE(fileText(s.home() / "m.ini").find("backlash_degrees = 12.6\n"), std::string::npos)
      << fileText(s.home() / "m.ini");
  EXPECT_EQ(lashOnReload(s, 29), "M = Gioco 7 passi, antiorario");
}

// A needle that never moves: the steps stop at a turn (200 here), and what
// is saved is a lash the next load takes.
TEST(BacklashMeasurement, StopsAtATurnAndSavesOnlyWhatTheNextLoadTakes) {
  Session s;
  putMachine(s, "");
  s.run("N m <Enter> S x M " + repeat("<Space>", 250) + " <snap turn> S <snap result> S <F10> x");
  EXPECT_AT(s, "turn", 14, 12, "Passi fatti in senso orario : 200 ");
  EXPECT_AT(s, "turn", 16, 3, "Un giro intero senza che la lancetta si muova");
  EXPECT_NE(fileText(s.home() / "m.ini").find("backlash_degrees = 358.2\n"), std::string::npos)
      << fileText(s.home() / "m.ini");
  EXPECT_EQ(lashOnReload(s, 31), "M = Gioco 199 passi, antiorario");
}

TEST(BacklashMeasurement, EscLeavesWithoutSaving) {
  Session s;
  putMachine(s, "");
  s.run("N m <Enter> S x M <Space> <Space> <Esc> <snap pos> M " + repeat("<Space>", 3) + " S N <snap back> <F10> x");
  EXPECT_AT(s, "pos", 1, 7, "Angolo al centro");
  EXPECT_AT(s, "back", 1, 7, "Angolo al centro");
  EXPECT_FALSE(std::filesystem::exists(s.home() / "m.ini"));
}

// A bad value in NAME.ini: the configuration loads with that setting at
// its default, and the summary says which file, line and key; an unknown
// key is said once on standard error and kept.
TEST(MachineSettingsSession, AnUnknownKeyIsShownOnTheSummaryAndNeverSentRawToTheTerminal) {
  Session s;
  putMachine(s, "\x1b]0;owned\x07 = 1\nbacklash_degree = 0.5\n");
  s.run("N m <Enter> S <snap summary> x <F10> x");
  EXPECT_EQ(s.stderrText().find('\x1b'), std::string::npos) << s.stderrText();
  EXPECT_NE(s.stderrText().find("the key \\x1B]0;owned\\x07 is not one"), std::string::npos) << s.stderrText();
  bool shown = false;
  for (const std::string& row : s.rows("summary"))
    shown = shown || row.find("backlash_degree sconosciuta") != std::string::npos;
  EXPECT_TRUE(shown);
}

// More refusals than the summary's three rows hold: two there, and every
// one of them on the page after it, a long one folded.
TEST(MachineSettingsSession, EveryRefusalReachesTheUser) {
  Session s;
  putMachine(s, "backlash_degrees = x\nramp_steps = -4\nindex_input = nowhere\ndone_output = q9\nclamp_output = zz\n");
  s.run("N m <Enter> S <snap summary> x <snap page> x <snap pos> <F10> x");
  EXPECT_AT(s, "summary", 17, 1, "   m.ini riga 1: backlash_degrees errato (0-360 gradi)");
  EXPECT_AT(s, "summary", 19, 1, "   (tutte le 5 alla pagina seguente)");
  EXPECT_AT(s, "page", 4, 1, "   m.ini riga 1: backlash_degrees errato (0-360 gradi)");
  EXPECT_AT(s, "page", 6, 1, "   m.ini riga 3: index_input errato (ack, busy, paper-out, select, error o   ");
  EXPECT_AT(s, "page", 7, 1, "   gpio:N)");
  EXPECT_AT(s, "page", 8, 1, "   m.ini riga 4: done_output errato (d4-d7 o gpio:N)");
  EXPECT_AT(s, "page", 9, 1, "   m.ini riga 5: clamp_output errato (d4-d7 o gpio:N)");
  EXPECT_AT(s, "pos", 1, 7, "Angolo al centro");
  // Three short ones stay on the summary, with no page.
  Session three;
  putMachine(three, "backlash_degrees = x\nramp_steps = -4\ndone_output = q9\n");
  three.run("N m <Enter> S <snap summary> x <snap pos> <F10> x");
  EXPECT_AT(three, "summary", 19, 1, "   m.ini riga 3: done_output errato (d4-d7 o gpio:N)");
  EXPECT_AT(three, "pos", 1, 7, "Angolo al centro");
}

TEST(MachineSettingsSession, ABadValueIsSaidOnTheSummaryAndAnUnknownKeyOnStandardError) {
  Session s;
  putMachine(s, "approach = cw\nbacklash_degrees = lots\nfuture = 1\n");
  s.run("N m <Enter> S <snap summary> x <snap pos> <Esc> <F10> x");
  EXPECT_AT(s, "summary", 3, 15, "IL FILE DI CONFIGURAZIONE E' STATO LETTO CON SUCCESSO");
  EXPECT_AT(s, "summary", 16, 1, " ATTENZIONE : impostazioni errate, vale il loro default:");
  EXPECT_AT(s, "summary", 17, 1, "   m.ini riga 2: backlash_degrees errato (0-360 gradi)");
  EXPECT_AT(s, "pos", 26, 20, "M = Misura del gioco");  // the default: no take-up
  const std::string err = s.stderrText();
  EXPECT_NE(err.find("the key future is not one this version knows"), std::string::npos) << err;
  EXPECT_EQ(err.find("future"), err.rfind("future")) << err;
}

}  // namespace
}  // namespace talverno::testing
