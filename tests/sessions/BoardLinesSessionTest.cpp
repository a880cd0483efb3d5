// SPDX-License-Identifier: GPL-2.0-or-later
// The board's other lines on the simulated board: the reference sensor
// that catches lost steps, the index input, the done pulse and the clamp,
// and every output off at the end.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;

// 48 steps, ratio 5: 240 full steps (480 half steps) a turn, 10 steps a
// division of 24.
void putMachine(Session& s, const std::string& ini) {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 5));
  s.putFile("m.ini", ini);
}

const std::string kRun = "<Space> A 100 <Enter> 4 <Enter> 40 <Enter> 24 <Enter> O N ";

long floorMod(long a, long m) { return ((a % m) + m) % m; }

TEST(ReferenceSensor, FoundFromAnyStart) {
  // The simulated sensor is active within a step of the table's start; the
  // search turns counter-clockwise (the approach) until it becomes active.
  for (const int start : {0, 1, 7, -3, 100, 239, -120}) {
    Session s;
    putMachine(s, "index_input = ack\n");
    std::string keys = "N m <Enter> S x ";
    for (int i = 0; i < std::abs(start); ++i) keys += start > 0 ? "<Up> " : "<Down> ";
    s.run(keys + "R <snap found> <F10> x");
    const std::vector<long> m = motorPositions(s);
    ASSERT_FALSE(m.empty()) << start;
    const long d = floorMod(m.back() + 240, 480) - 240;  // half steps from the sensor's middle
    EXPECT_GE(d, -2) << start;
    EXPECT_LE(d, 2) << start;
    EXPECT_AT(s, "found", 30, 2, "R = Riferimento  ack 4.5°  tolleranza 2 passi (3°)  controllo attivo");
    EXPECT_AT(s, "found", 2, 1, "            0.00");
  }
}

TEST(ReferenceSensor, LostStepsStopTheRunWhenTheReferenceIsNextPassed) {
  Session s;
  putMachine(s, "index_input = ack\n");
  // Move 1 is the search; move 5 the fourth division, which misses 3 steps
  // away from the sensor; nothing shows until the completion comes back.
  s.run("N m <Enter> S x R " + kRun + repeat("<Space>", 23) + "<F2> <snap lost> <Esc> <F10> x", "--port=sim:slip=3@5");
  EXPECT_AT(s, "lost", 4, 27, "ATTENZIONE ! PASSI PERSI");
  // Three steps lost in the clockwise run: the sensor's edge comes three
  // steps late on the completion, and the count says so; nothing checked
  // the points after the first, on the reference found.
  EXPECT_AT(s, "lost", 8, 1, " ed è stato visto a -3 passi (-4.5 gradi) da dove era atteso.");
  EXPECT_AT(s, "lost", 13, 1, " Punti non affidabili: da 2 a 24.");  // the first stood on the reference found
  // The stop came in the completion, on the reference: no clock after it.
  bool after = false;
  int clocks = 0;
  for (const LogEvent& e : s.log()) {
    if (e.event == "lost steps") after = true;
    if (after && e.event.rfind("port ", 0) == 0 && (std::stoi(e.event.substr(5)) & 8)) ++clocks;
  }
  EXPECT_TRUE(after);
  EXPECT_EQ(clocks, 0);
  std::vector<fs::path> jobs;
  for (const auto& e : fs::directory_iterator(s.home() / "lavori")) jobs.push_back(e.path());
  ASSERT_EQ(jobs.size(), 1u);
  const std::string csv = fileBytes(jobs[0] / "job.csv");
  EXPECT_NE(csv.find("\"lost steps\",24,-3,"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",\"lost steps\"\r\n"), std::string::npos);  // the end line
  // Listed as stopped by it, never as complete.
  const std::string listed = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --jobs");
  EXPECT_NE(listed.find("stopped (lost steps)"), std::string::npos) << listed;
}

// A run started just off the reference, inside the search's own pass, on a
// wide sensor: a stall later in the run is still caught when the count next
// passes the sensor, with its count, and the job is not complete.
TEST(ReferenceSensor, ARunStartedJustOffTheReferenceStillCatchesALoss) {
  Session s;
  // 36,000 half steps a turn; the sensor 75 steps wide; 300 steps lost in the seventh move.
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.001953125, "riduzione ", 90));
  s.putFile("m.ini", "index_input = ack\n");
  s.run("N m <Enter> S x R G + 2 <Enter> <Space> A x 100 <Enter> 1 <Enter> 40 <Enter> 24 <Enter> A N " +
            repeat("<Space>", 23) + "<F2> <snap end> <F10> x",
        "--port=sim:sensor=75,slip=300@7");
  EXPECT_AT(s, "end", 4, 27, "ATTENZIONE ! PASSI PERSI");
  EXPECT_AT(s, "end", 8, 1, " ed è stato visto a 300 passi (3 gradi) da dove era atteso.");
  const std::string listed = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --jobs");
  EXPECT_NE(listed.find("stopped (lost steps)"), std::string::npos) << listed;
}

TEST(ReferenceSensor, ASensorSeenAwayFromTheReferenceStopsTheMoveThere) {
  // G +90 (60 steps counter-clockwise) misses its first 20: the table stays
  // on the sensor (3 steps wide, the reference at its counter-clockwise
  // edge) while the count leaves it. The edge missed is looked for to the
  // end of the move; the table leaves the sensor 20 steps late, and the
  // move stops there with the count exact.
  Session s;
  putMachine(s, "index_input = ack\n");
  s.run("N m <Enter> S x R G + 9 0 <Enter> <snap lost> <F10> x", "--port=sim:slip=20@2");
  EXPECT_AT(s, "lost", 8, 1, " ed è stato visto a 20 passi (30 gradi) da dove era atteso.");
  const std::vector<long> m = motorPositions(s);
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[1] - m[0], 2 * 23);  // stopped 23 steps into the 60
}

TEST(ReferenceSensor, WholeRunsWithoutSlipNeverStop) {
  for (const char* sense : {"O", "A"}) {
    Session s;
    putMachine(s, "index_input = ack\n");
    std::string run = "<Space> A 100 <Enter> 4 <Enter> 40 <Enter> 24 <Enter> " + std::string(sense) + " N ";
    // Two whole runs and their completions, a clear, arrows and B and G.
    s.run("N m <Enter> S x R " + run + repeat("<Space>", 23) + "<F2> R <Up> <Up> " + run +
          "<Space> <Space> B G 2 0 "
          "<Enter> C <Space> G 2 4 <Enter> <F2> <snap end> <F10> x");
    EXPECT_EQ(s.count("lost steps"), 0) << sense;
    bool ended = false;
    for (const std::string& row : s.rows("end")) ended = ended || row.find("TERMINE PROGRAMMA !") != std::string::npos;
    EXPECT_TRUE(ended) << sense;
  }
}

// The worm table: 200 steps at half step, 90:1, 36000 steps a turn, 100 a
// degree; 24 divisions of 1500 steps.
void putWorm(Session& s, const std::string& ini) {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 90));
  s.putFile("m.ini", ini);
}
const std::string kWormRun = "<Space> A x 100 <Enter> 1 <Enter> 40 <Enter> 24 <Enter> O N ";

std::string onlyJob(const Session& s) {
  std::vector<fs::path> jobs;
  for (const auto& e : fs::directory_iterator(s.home() / "lavori")) jobs.push_back(e.path());
  return jobs.size() == 1 ? jobs[0].filename().string() : std::string();
}

// 200 steps lost in the move to point 3 of 24, on a table with 10 steps of
// lash taken up: the completion back to the reference finds the sensor's
// edge 200 steps late, and the screen, the record, the list and the sheet
// say so and name the points not to trust.
TEST(ReferenceSensor, AStepLossMidJobIsCaughtOnTheWayBackWithItsCount) {
  Session s;
  putWorm(s, "index_input = ack\nbacklash_degrees = 0.1\n");
  s.run("N m <Enter> S x G - 1 <Enter> R " + kWormRun + repeat("<Space>", 23) + "<F2> <snap lost> <Esc> <F10> x",
        "--port=sim:backlash=10,slip=200@6");
  EXPECT_AT(s, "lost", 4, 27, "ATTENZIONE ! PASSI PERSI");
  EXPECT_AT(s, "lost", 8, 1, " ed è stato visto a -200 passi (-2 gradi) da dove era atteso.");
  EXPECT_AT(s, "lost", 13, 1, " Punti non affidabili: da 2 a 24.");
  const std::string job = onlyJob(s);
  ASSERT_FALSE(job.empty());
  const std::string csv = fileBytes(s.home() / "lavori" / job / "job.csv");
  EXPECT_NE(csv.find("\"lost steps\",24,-200,"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"backlash steps\",10\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"sensor check\",\"every pass\"\r\n"), std::string::npos) << csv;
  const std::string env = "TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "'";
  const std::string listed = commandOutput(env + " --jobs");
  EXPECT_NE(listed.find("stopped (lost steps), lash of 10 steps taken up"), std::string::npos) << listed;
  ASSERT_EQ(commandOutput(env + " --job-sheet=" + job + " >/dev/null; echo $?"), "0\n");
  std::string sheet = commandOutput("pdftotext -raw '" + (s.home() / "lavori" / job / "sheet.pdf").string() + "' -");
  for (char& c : sheet)
    if (c == '\n') c = ' ';
  EXPECT_NE(sheet.find("bordo del sensore visto a -200 passi da dove era atteso"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("Punti non affidabili: da 2 a 24"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find("Errore massimo dei punti affidabili"), std::string::npos) << sheet;
}

// A stop that the count puts well inside a wide sensor (25 steps wide, a
// tolerance of 3) with the sensor off: the table is behind, and the check
// looks on for the sensor's edge as for a crossing, so the loss is stated
// with its count, the steps the table really missed.
TEST(ReferenceSensor, AStopInsideAWideSensorIsJudgedByLookingOn) {
  Session s;
  putMachine(s, "index_input = ack\nindex_tolerance_degrees = 4.5\n");
  s.run("N m <Enter> S x R " + kRun + repeat("<Space>", 23) + "<F2> <snap lost> <F10> x",
        "--port=sim:sensor=12,slip=15@15");
  EXPECT_AT(s, "lost", 8, 1, " ed è stato visto a -10 passi (-15 gradi) da dove era atteso.");
  long motor = 0, table = 0;
  for (const LogEvent& e : s.log()) {
    if (e.event.rfind("motor ", 0) == 0) motor = std::stol(e.event.substr(6));
    if (e.event.rfind("table ", 0) == 0) table = std::stol(e.event.substr(6));
  }
  EXPECT_EQ(motor - table, 2 * -10);  // half steps: the count is what the table missed
  const std::string job = onlyJob(s);
  ASSERT_FALSE(job.empty());
  EXPECT_NE(fileBytes(s.home() / "lavori" / job / "job.csv").find("\"lost steps\",22,-10,"), std::string::npos);
}

// A take-up set larger than the real lash (2 steps set, none on the
// simulated board) with a sensor half a step wide: the search reads the
// sensor in the take-up's steps too, so it finds the edge there instead of
// going round the turn for it, and the run that follows ends complete.
TEST(ReferenceSensor, ATakeUpLargerThanTheLashDoesNotBlindTheSearch) {
  Session s;
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 400, "passo intero", 0.03125, "riduzione ", 1));
  s.putFile("m.ini", "index_input = ack\nbacklash_degrees = 1.8\n");
  s.run("N m <Enter> S x R <snap found> <Space> A 100 <Enter> 4 <Enter> 40 <Enter> 16 <Enter> O N " +
            repeat("<Space>", 15) + "<F2> <snap end> <F10> x",
        "--port=sim:sensor=0");
  EXPECT_AT(s, "found", 30, 2, "R = Riferimento  ack .9°  tolleranza 2 passi (1.8°)  controllo attivo");
  // The search: from the key to the screen that shows its end, at its slow
  // delay of 1/16 s a step; a turn would take 25 s.
  EXPECT_LT(s.timeOf("snap found") - s.timeOf("key R"), 2.0);
  bool ended = false;
  for (const std::string& row : s.rows("end")) ended = ended || row.find("TERMINE PROGRAMMA !") != std::string::npos;
  EXPECT_TRUE(ended);
  const std::string listed = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --jobs");
  EXPECT_NE(listed.find("complete, lash of 2 steps taken up"), std::string::npos) << listed;
}

// A search that fails says why on the screen's free rows, and the job run
// afterwards says the search failed where it would say none was made. On
// 240 steps a turn: a sensor 61 steps wide cannot be backed off within a
// tenth of a turn; a table that stalls for the whole search (400 steps
// missed from a quarter turn away) never brings the sensor on in a turn and
// a quarter.
TEST(ReferenceSensor, AFailedSearchSaysWhyAndTheSheetSaysSo) {
  struct Case {
    const char* before;
    const char* port;
    const char* said;
  } cases[] = {
      {"", "--port=sim:sensor=30", " Sensore sempre attivo: più largo di quanto la ricerca consente, o guasto"},
      {"G 9 0 <Enter> ", "--port=sim:slip=400@2", " Sensore di riferimento non trovato in un giro e un quarto"},
  };
  for (const Case& c : cases) {
    Session s;
    putMachine(s, "index_input = ack\n");
    s.run(std::string("N m <Enter> S x ") + c.before + "R <snap failed> " + kRun + "<Space> <F2> <F10> x", c.port);
    EXPECT_AT(s, "failed", 28, 1, c.said) << c.port;
    const std::string job = onlyJob(s);
    ASSERT_FALSE(job.empty()) << c.port;
    const std::string csv = fileBytes(s.home() / "lavori" / job / "job.csv");
    EXPECT_NE(csv.find("\"sensor check\",\"search failed\"\r\n"), std::string::npos) << csv;
    const std::string env = "TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "'";
    ASSERT_EQ(commandOutput(env + " --job-sheet=" + job + " >/dev/null; echo $?"), "0\n");
    std::string sheet = commandOutput("pdftotext -raw '" + (s.home() / "lavori" / job / "sheet.pdf").string() + "' -");
    for (char& ch : sheet)
      if (ch == '\n') ch = ' ';
    EXPECT_NE(sheet.find("ricerca del riferimento fallita, nessun controllo"), std::string::npos) << sheet;
  }
}

// What a job's sheet and listing certify, read back. Whole runs completed
// with F2: without a sensor the part's error rests on the step count alone;
// with it, the completion back over the reference proves every point. Ended
// with F10 after three divisions: with take-up the first point stands two
// steps off the reference, past the check the take-up made, so none is
// proved; without, the first stands on it, and only it is.
TEST(ReferenceSensor, TheSheetCertifiesOnlyWhatASensorCheckProved) {
  const std::string whole = repeat("<Space>", 23) + "<F2> <F10> x", three = "<Space> <Space> <Space> <F10> x";
  struct Case {
    const char* ini;
    std::string keys;
    std::vector<std::string> said, notSaid;
    const char* listed;
  } cases[] = {
      {"backlash_degrees = 3\n",
       whole,
       {"Errore massimo del pezzo, sul solo conteggio dei passi: 0.0000 gradi, 0.0000 mm"},
       {"controllati dal sensore", "non contr."},
       "complete, lash of 2 steps taken up\n"},
      {"backlash_degrees = 3\nindex_input = ack\n",
       whole,
       {"Errore massimo del pezzo: 0.0000 gradi", "Sensore ack: ogni passaggio controllato"},
       {"controllati dal sensore", "non contr.", "conteggio"},
       "complete, lash of 2 steps taken up\n"},
      {"backlash_degrees = 3\nindex_input = ack\n",
       three,
       {"Errore massimo dei passi fatti: 0.0000 gradi, 0.0000 mm (nessun punto controllato dal sensore)",
        "Punti controllati dal sensore: nessuno (gli altri non controllati)", "non contr."},
       {"Errore massimo del pezzo", "scelte a vista"},
       "stopped (exit), lash of 2 steps taken up, no point checked by the sensor\n"},
      {"index_input = ack\n",
       three,
       {"Punti controllati dal sensore: 1 (gli altri non controllati)", "non contr."},
       {"Errore massimo del pezzo"},
       "stopped (exit), lash not taken up, checked by the sensor: 1\n"},
  };
  for (const Case& c : cases) {
    Session s;
    putMachine(s, c.ini);
    const std::string search = std::string(c.ini).find("index_input") != std::string::npos ? "R " : "";
    s.run("N m <Enter> S x " + search + kRun + c.keys);
    const std::string job = onlyJob(s);
    ASSERT_FALSE(job.empty()) << c.ini;
    const std::string env = "TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "'";
    const std::string listed = commandOutput(env + " --jobs");
    EXPECT_NE(listed.find(c.listed), std::string::npos) << listed;
    ASSERT_EQ(commandOutput(env + " --job-sheet=" + job + " >/dev/null; echo $?"), "0\n");
    std::string sheet = commandOutput("pdftotext -raw '" + (s.home() / "lavori" / job / "sheet.pdf").string() + "' -");
    for (char& ch : sheet)
      if (ch == '\n') ch = ' ';
    for (const std::string& text : c.said) EXPECT_NE(sheet.find(text), std::string::npos) << text << "\n" << sheet;
    for (const std::string& text : c.notSaid) EXPECT_EQ(sheet.find(text), std::string::npos) << text << "\n" << sheet;
  }
}

// On positioning: 20 steps lost leaving the reference are found as the
// table leaves the sensor, 20 steps late; a slip of 5, with 10 steps of
// lash taken up, is beyond the tolerance of two steps and found too.
TEST(ReferenceSensor, TheToleranceIsTheUsersAndTheLashDoesNotWidenIt) {
  struct Case {
    const char* ini;
    const char* port;
    const char* said;
  } cases[] = {
      {"index_input = ack\n", "--port=sim:slip=20@2", " ed è stato visto a -20 passi (-.2 gradi) da dove era atteso."},
      {"index_input = ack\nbacklash_degrees = 0.1\n", "--port=sim:backlash=10,slip=5@3",
       " ed è stato visto a -5 passi (-.05 gradi) da dove era atteso."},
  };
  for (const Case& c : cases) {
    Session s;
    putWorm(s, c.ini);
    s.run("N m <Enter> S x R <snap found> G - 1 0 <Enter> G 0 <Enter> <snap lost> <F10> x", c.port);
    EXPECT_AT(s, "found", 30, 2, "R = Riferimento  ack .03°  tolleranza 2 passi (.02°)  controllo attivo");
    EXPECT_AT(s, "lost", 8, 1, c.said);
  }
  // A tolerance set is rounded up to steps, and said in steps and degrees.
  Session s;
  putWorm(s, "index_input = ack\nindex_tolerance_degrees = 0.001\n");
  s.run("N m <Enter> S x <snap shown> <F10> x");
  EXPECT_AT(s, "shown", 30, 2, "R = Cerca il riferimento (sensore ack), tolleranza 1 passo (.01°)");
}

// A real sensor comes on at one edge of its stretch one way and at the
// other coming back: a clockwise run after a counter-clockwise search, on a
// healthy board, ends normally whatever the sensor's width.
TEST(ReferenceSensor, ARunAgainstTheSearchsSenseOnAHealthyBoardEndsNormally) {
  for (const char* port : {"--port=sim", "--port=sim:sensor=20"}) {
    Session s;
    s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 1));
    s.putFile("m.ini", "index_input = ack\nindex_tolerance_degrees = 0.5\n");
    s.run("N m <Enter> S x R <Space> A 100 <Enter> 4 <Enter> 40 <Enter> 8 <Enter> O N " + repeat("<Space>", 7) +
              "<F2> <snap end> <F10> x",
          port);
    EXPECT_EQ(s.count("lost steps"), 0) << port;
    bool ended = false;
    for (const std::string& row : s.rows("end")) ended = ended || row.find("TERMINE PROGRAMMA !") != std::string::npos;
    EXPECT_TRUE(ended) << port;
  }
}

// The search measures the sensor's width and saves it beside the
// configuration; with take-up on, the next load checks from its first
// crossing, before any search.
TEST(ReferenceSensor, TheWidthIsSavedAndTheNextLoadChecksBeforeTheSearch) {
  Session s;
  putWorm(s, "index_input = ack\nbacklash_degrees = 0.1\n");
  s.run("N m <Enter> S x R <F10> x", "--port=sim:backlash=10,sensor=20");
  EXPECT_NE(fileBytes(s.home() / "m.ini").find("index_width_degrees = 0.41\n"), std::string::npos)
      << fileBytes(s.home() / "m.ini");
  // A new start, no search: G +5 crosses nothing, G -10 comes over the
  // sensor and takes the reference; 30 steps lost in G +10 are then found
  // coming back.
  Session next;
  putWorm(next, fileBytes(s.home() / "m.ini"));
  next.run("N m <Enter> S x G + 5 <Enter> G - 1 0 <Enter> G + 1 0 <Enter> G - 1 0 <Enter> <snap lost> <F10> x",
           "--port=sim:backlash=10,sensor=20,slip=30@4");
  EXPECT_AT(next, "lost", 4, 27, "ATTENZIONE ! PASSI PERSI");
}

TEST(IndexInput, AnEdgeDuringAMoveIndexesOnceAfterIt) {
  Session s;
  putMachine(s, "trigger_input = busy\n");
  // An edge before the run's first wait, one during the first move, and a
  // glitch of 5 ms that must not count.
  s.run("N m <Enter> S x " + kRun +
        "<snap armed> <input busy 0> <wait 0.1> <input busy 1> <wait 0.1> <input busy 0> <wait 0.1> <input busy 1> "
        "<wait 0.005> <input busy 0> <wait 0.005> <input busy 1> <wait 3> <F10> x");
  EXPECT_AT(s, "armed", 59, 52, "Ingresso busy = Barra");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-20, -40}));
}

// A command of the mill while the run cannot index (its help page open):
// not acted on when the run comes back, but said on row 57, and nothing
// moves or pulses until the mill gives it again, which then indexes.
TEST(IndexInput, ACommandDuringTheHelpPageIsSaidNotActedOnLater) {
  Session s;
  putMachine(s, "trigger_input = busy\ndone_output = d4\n");
  s.run("N m <Enter> S x " + kRun +
        "<F1> <input busy 0> <wait 0.1> <input busy 1> <wait 0.1> <input busy 0> <wait 0.1> x x <wait 2> "
        "<snap back> <input busy 1> <wait 2> <input busy 0> <snap indexed> <F10> x");
  EXPECT_AT(s, "back", 57, 4, "ATTENZIONE : comando dalla fresa fuori dalla sequenza, ignorato: ripeterlo");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-20}));  // the one command given again
  EXPECT_AT(s, "indexed", 57, 1, std::string(79, ' '));
}

// The outputs and steps of a run as a string: E the clamp engaged, R
// released, S a run of steps, D the done output rising.
std::string handshake(const Session& s) {
  std::string out;
  int last = 0;
  for (const LogEvent& e : s.log()) {
    if (e.event.rfind("port ", 0) != 0) continue;
    const int b = std::stoi(e.event.substr(5));
    if ((b & 0x20) && !(last & 0x20)) out += 'E';
    if (!(b & 0x20) && (last & 0x20)) out += 'R';
    if ((b & 8) && !(last & 8) && (out.empty() || out.back() != 'S')) out += 'S';
    if ((b & 0x10) && !(last & 0x10)) out += 'D';
    last = b;
  }
  return out;
}

// A command of the mill: the line goes active for 100 ms, `after` seconds
// after the last; kIdle first brings it to its idle level (the simulated
// board's status lines start high).
std::string pulse(double after) {
  return "<wait " + std::to_string(after) + "> <input busy 1> <wait 0.1> <input busy 0> ";
}
const std::string kIdle = "<input busy 0> ";

const std::string kMill =
    "trigger_input = busy\ndone_output = d4\ndone_pulse_seconds = 0.5\nclamp_output = d5\nclamp_settle_seconds = 0.5\n";

TEST(IndexInput, EveryCommandOfTheMillIsOneIndexAndOneDoneTheLastOneToo) {
  // 8 divisions of 30 steps; a command every 3 s, the last after point 8.
  Session s;
  putMachine(s, kMill);
  std::string commands;
  for (int i = 0; i < 8; ++i) commands += pulse(3);
  s.run("N m <Enter> S x <Space> A 100 <Enter> 4 <Enter> 40 <Enter> 8 <Enter> O N " + kIdle + commands +
        "<wait 3> <snap after> <F10> x");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-60, -120, -180, -240, -300, -360, -420, -480}));
  // Each index: released, its steps, engaged, done; the run left at the end.
  std::string expected = "E";
  for (int i = 0; i < 8; ++i) expected += "RSED";
  EXPECT_EQ(handshake(s), expected + "R");
  bool ended = false;
  for (const std::string& row : s.rows("after")) ended = ended || row.find("TERMINE PROGRAMMA !") != std::string::npos;
  EXPECT_TRUE(ended);
}

TEST(IndexInput, ACommandDuringTheSettleOrTheDonePulseActsOnce) {
  // Each index: 0.5 s settle, 10 steps (0.31 s), 0.5 s settle, 0.5 s done.
  // The second command comes in the first index's settle, the third in the
  // second index's done pulse.
  Session s;
  putMachine(s, kMill);
  s.run("N m <Enter> S x " + kRun + kIdle + pulse(1) + pulse(0.1) + pulse(3.0) + "<wait 3> <F10> x");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-20, -40, -60}));
  EXPECT_EQ(handshake(s), "ERSEDRSEDRSEDR");
  EXPECT_EQ(s.count("beep"), 1);  // the start-up's: no overrun
}

TEST(IndexInput, ASecondCommandWhileOneWaitsStopsTheRun) {
  Session s;
  putMachine(s, kMill);
  s.run("N m <Enter> S x " + kRun + kIdle + pulse(1) + pulse(0.1) + pulse(0.1) + "<wait 3> <snap stopped> <F10> x");
  EXPECT_AT(s, "stopped", 57, 4, "ATTENZIONE : due comandi dalla fresa durante un movimento");
  for (long m : motorPositions(s)) EXPECT_EQ(m, 0);  // stopped in the first settle, before a step
  std::string record;
  for (const auto& e : fs::directory_iterator(s.home() / "lavori")) record += fileBytes(e.path() / "job.csv");
  EXPECT_NE(record.find("\"two triggers\""), std::string::npos) << record;
  EXPECT_EQ(handshake(s).find('D'), std::string::npos);
}

TEST(IndexInput, AScriptThatRunsOutInARunEndsWithStatus3) {
  Session s;
  putMachine(s, "trigger_input = busy\n");
  EXPECT_EQ(s.run("N m <Enter> S x " + kRun), 3);
  EXPECT_LT(s.timeOf("exit 3") - s.timeOf("key N", 2), 1.0);
}

TEST(Outputs, ClampAndDoneAroundEveryMoveInOrder) {
  Session s;
  putMachine(s, "done_output = d4\ndone_pulse_seconds = 0.2\nclamp_output = d5\nclamp_settle_seconds = 0.1\n");
  s.run("N m <Enter> S x " + kRun + "<Space> <Space> <F10> x");
  // The outputs' levels as they change, with their times.
  struct Change {
    double t;
    int clamp, done;
  };
  std::vector<Change> changes;
  int clamp = 0, done = 0;
  double firstClock = -1;
  for (const LogEvent& e : s.log()) {
    if (e.event.rfind("port ", 0) != 0) continue;
    const int b = std::stoi(e.event.substr(5));
    if ((b & 8) && firstClock < 0) firstClock = e.seconds;
    const int c = (b >> 5) & 1, d = (b >> 4) & 1;
    if (c != clamp || d != done) changes.push_back({e.seconds, c, d});
    clamp = c;
    done = d;
  }
  // Engaged at the start; then for each of the two moves: released, 0.1 s,
  // the move, engaged, 0.1 s, the done pulse of 0.2 s; all off at the end.
  ASSERT_EQ(changes.size(), 1u + 2 * 4 + 1);
  EXPECT_EQ(changes[0].clamp, 1);
  for (int m = 0; m < 2; ++m) {
    const Change* c = &changes[1 + 4 * m];
    EXPECT_EQ(c[0].clamp, 0);                 // released
    EXPECT_EQ(c[1].clamp, 1);                 // engaged after the move
    EXPECT_EQ(c[2].done, 1);                  // the pulse
    EXPECT_NEAR(c[2].t - c[1].t, 0.1, 1e-3);  // after the settle
    EXPECT_EQ(c[3].done, 0);
    EXPECT_NEAR(c[3].t - c[2].t, 0.2, 1e-3);
    if (m == 0) {
      EXPECT_NEAR(firstClock - c[0].t, 0.1, 1e-3);  // the move after the settle
    }
  }
  EXPECT_EQ(changes.back().clamp, 0);
  EXPECT_EQ(changes.back().done, 0);
}

// An output the port cannot drive is said once, at configuration, and the
// program goes back to the load prompt and ends as asked: the error screen
// had failed again for ever.
TEST(Outputs, OneThePortCannotDriveIsSaidOnceAndTheProgramGoesOn) {
  struct Case {
    const char* setting;
    const char* line;
  } cases[] = {{"clamp_output = gpio:5\n", "gpio:5"}, {"done_output = spindle\n", "spindle"}};
  for (const Case& c : cases) {
    Session s;
    putMachine(s, c.setting);
    // 20 s of CPU at most: the old loop would never have ended.
    EXPECT_EQ(s.run("N m <Enter> S x <snap error> x <snap load> <F10> <Enter> x", "", "ulimit -t 20; "), 0) << c.line;
    EXPECT_EQ(s.count(std::string("failure ") + c.line +
                      " is not an output of this port: name another line in the configuration's .ini file"),
              1)
        << c.line;
    EXPECT_AT(s, "load", 17, 1, "      Nome del file di configurazione (senza estensione .tav) ?");
  }
}

TEST(Outputs, AllOffAfterEveryWayOfEnding) {
  const std::string ini = "clamp_output = d6\n";
  struct Way {
    const char* name;
    std::string script;
  } ways[] = {
      {"F10", "N m <Enter> S x " + kRun + "<F10> x"},
      {"the script ran out", "N m <Enter> S x " + kRun},
      {"an error screen, then F10", "N m <Enter> S x " + kRun + "<Esc> N nofile <Enter> S x <F10> x"},
  };
  for (const Way& w : ways) {
    Session s;
    putMachine(s, ini);
    s.run(w.script);
    const std::vector<int> bytes = s.portBytes();
    ASSERT_FALSE(bytes.empty()) << w.name;
    bool clamped = false;
    for (int b : bytes) clamped = clamped || (b & 64);
    EXPECT_TRUE(clamped) << w.name;
    EXPECT_EQ(bytes.back(), 0) << w.name;
  }
  // A signal: the program stops on SIGTERM with every output off.
  Session s;
  putMachine(s, ini);
  const long pid = s.startInBackground("N m <Enter> S x " + kRun + "<wait 60> x");
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1800));
  kill(static_cast<pid_t>(pid), SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its way out
  s.collect();
  const std::vector<int> bytes = s.portBytes();
  ASSERT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.back(), 0);
}

// Every signal that would end the program, sent in the middle of an index:
// the program ends as on SIGTERM, with 128 + N, the clamp and done low, the
// job record's end row written.
TEST(Outputs, EveryEndingSignalMidMoveEndsTheProgramAsTermDoes) {
  const std::vector<int> signals{SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGTERM, SIGINT, SIGHUP, SIGQUIT};
  std::vector<std::unique_ptr<Session>> sessions;
  std::vector<long> pids;
  for (std::size_t i = 0; i < signals.size(); ++i) {
    // All started at once, each index a third of a second after the last
    // one's: 4 divisions, 60 steps (1.9 s) an index.
    auto& s = *sessions.emplace_back(std::make_unique<Session>());
    putMachine(s, "clamp_output = d6\ndone_output = d5\ndone_pulse_seconds = 0.5\n");
    pids.push_back(
        s.startInBackground("N m <Enter> S x <Space> A 100 <Enter> 4 <Enter> 40 <Enter> 4 <Enter> O N <wait " +
                            std::to_string(0.3 * static_cast<double>(i)) + "> <Space> <wait 60> x"));
    ASSERT_GT(pids.back(), 0);
  }
  for (std::size_t i = 0; i < signals.size(); ++i) {
    Session& s = *sessions[i];
    const int sig = signals[i];
    const auto pid = static_cast<pid_t>(pids[i]);
    const auto moving = [&] {
      s.collect();
      const double pressed = s.timeOf("key Space", 2);
      return pressed >= 0 && s.log().back().seconds > pressed + 1.0;  // past the clamp's settle, stepping
    };
    for (int tries = 0; tries < 1000 && !moving(); ++tries) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    kill(pid, sig);
    for (int tries = 0; tries < 100 && (s.collect(), s.log().back().event.rfind("exit", 0) != 0); ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(s.count("exit " + std::to_string(128 + sig)), 1) << sig << "\n" << s.stderrText();
    const std::vector<int> bytes = s.portBytes();
    ASSERT_FALSE(bytes.empty()) << sig;
    EXPECT_EQ(bytes.back() & (64 | 32), 0) << sig;  // clamp and done low
    EXPECT_GT(std::labs(s.lastMotor()), 0) << sig;
    EXPECT_LT(std::labs(s.lastMotor()), 120) << sig;  // cut in its move
    std::vector<fs::path> jobs;
    for (const auto& e : fs::directory_iterator(s.home() / "lavori")) jobs.push_back(e.path());
    ASSERT_EQ(jobs.size(), 1u) << sig;
    // The record is ended after the log's last line: given its moment.
    std::string csv = fileBytes(jobs[0] / "job.csv");
    for (int tries = 0; tries < 100 && csv.find("\"exit\"") == std::string::npos; ++tries) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      csv = fileBytes(jobs[0] / "job.csv");
    }
    EXPECT_NE(csv.find("\"exit\""), std::string::npos) << sig << "\n" << csv;
  }
}

}  // namespace
}  // namespace talverno::testing
