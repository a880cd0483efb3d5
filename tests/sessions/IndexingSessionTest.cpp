// SPDX-License-Identifier: GPL-2.0-or-later
// The shop's ways of indexing, run as a user runs them: G to an angle on
// the positioning screen, B and G in the automatic run, programs of unequal
// angles, continuous rotation and the gear blank, each checked against the
// simulated motor's moves in the event log.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;

// The times of the clock-high bytes (bit 8 set) in the log.
std::vector<double> stepTimes(const Session& s) {
  std::vector<double> t;
  for (const LogEvent& e : s.log())
    if (e.event.rfind("port ", 0) == 0 && (std::stoi(e.event.substr(5)) & 8) != 0) t.push_back(e.seconds);
  return t;
}

// 200 full steps a turn, direct: 1.8 degrees a step, two half steps.
void put200(Session& s, const std::string& ini = "") {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "passo intero", 0.03125, "riduzione ", 1));
  if (!ini.empty()) s.putFile("m.ini", ini);
}

TEST(GoToAngle, AbsoluteRelativeAndRefusedAngles) {
  struct Case {
    const char* keys;  // typed after G
    long motor;        // half steps after the move; 0 with no move
    const char* row;   // row 28 from column 1
    bool refused;
  };
  const Case cases[] = {
      {"9 0", 100, " Raggiunto 90 (90°00'00\")   Differenza 0 gradi (0°00'00\")", false},
      // 12°30'15" is 6.95 steps: the nearest is 7, 12.6 degrees.
      {"1 2 <Space> 3 0 <Space> 1 5", 14, " Raggiunto 12.6 (12°36'00\")   Differenza .0958 gradi (0°05'45\")", false},
      {"1 2 ° 3 0 ' 1 5 \"", 14, " Raggiunto 12.6 ", false},
      {"1 2 d 3 0 m 1 5 s", 14, " Raggiunto 12.6 ", false},
      // Signed as the values line's steps from the zero.
      {"- 4 5", -50, " Raggiunto -45 (-45°00'00\")   Differenza 0 gradi", false},
      // 300 degrees from the reference: the shorter way is 60 clockwise (33 steps).
      {"3 0 0", -66, " Raggiunto -59.4 (-59°24'00\")   Differenza .6 gradi (0°36'00\")", false},
      {"1 8 0", 200, " Raggiunto 180 ", false},
      {"3 6 0", 0, " Raggiunto 0 ", false},
      // Typos are refused, each with its reason.
      {"+ 7 2 0", 0, " Angolo oltre un giro (da -360 a 360 gradi) : +720", true},
      {"1 7 1 4 3 0", 0, " Angolo oltre un giro (da -360 a 360 gradi) : 171430", true},
      {"3 6 1", 0, " Angolo oltre un giro (da -360 a 360 gradi) : 361", true},
      {"1 7 ° 7 5 '", 0, " Minuti e secondi vanno da 0 a 59 : 17°75'", true},
      {"1 2 <Space> 6 0", 0, " Minuti e secondi vanno da 0 a 59 : 12 60", true},
      {"1 2 , 5", 0, " Usare il punto per i decimali, non la virgola : 12,5", true},
      {"z", 0, " Non è un angolo : z", true},
      {"", 0, " Non è un angolo : ", true},
  };
  for (const Case& c : cases) {
    Session s;
    put200(s);
    s.run(std::string("N m <Enter> S x G ") + c.keys + " <Enter> <snap after> <F10> x");
    const std::vector<long> m = motorPositions(s);
    EXPECT_EQ(m.empty() ? 0 : m.back(), c.motor) << c.keys;
    EXPECT_AT(s, "after", 28, 1, c.row) << c.keys;
    EXPECT_EQ(s.count("beep"), c.refused ? 1 : 0) << c.keys;
    if (c.refused) {
      EXPECT_TRUE(m.empty()) << c.keys;
    }
  }
}

// Where a turn is not whole steps (50 full steps through 1.25:1, 62.5 a
// turn, 62 made), G and the readouts give the angle the steps make.
TEST(GoToAngle, ATurnOfNoWholeStepsShowsTheAngleOfTheStepsMade) {
  Session s;
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 50, "passo intero", 0.03125, "riduzione ", 1.25));
  s.run("N m <Enter> S x G 1 8 0 <Enter> <snap g> <F10> x");
  EXPECT_EQ(motorPositions(s).back(), 62);  // 31 full steps, two half steps each
  EXPECT_AT(s, "g", 2, 1, "          178.56  178°33'36\"                                    31 ");
  EXPECT_AT(s, "g", 28, 1, " Raggiunto 178.56 (178°33'36\")   Differenza -1.44 gradi (-1°26'24\")");
  Session manual;
  manual.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 50, "passo intero", 0.03125, "riduzione ", 1.25));
  manual.run("N m <Enter> S x <Space> M <snap input> 1 0 0 <Enter> 1 <Enter> 4 0 <Enter> N " + repeat("<Up> ", 31) +
             "<snap up> <F10> x");
  EXPECT_AT(manual, "input", 24, 1, " NOTA : un giro è di 62.5 passi, non 62 : angoli dei passi fatti");
  EXPECT_AT(manual, "up", 2, 1, "    -39.987           1.005            178.56  178°33'36\"         31");
}

// After the readout falls back at 359 degrees, G measures from the zero
// the values line shows; G's help keeps that zero.
TEST(GoToAngle, GMeasuresFromTheZeroTheValuesLineShows) {
  Session s;
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 1));
  s.run("N m <Enter> S x " + repeat("<Up> ", 399) +
        "G 9 0 <Enter> <snap g> G <F1> <Enter> x <snap help> G 1 0 <Enter> <snap back> <F10> x");
  EXPECT_AT(s, "g", 2, 1, "           90.00  90°00'00\"                                    100 ");
  EXPECT_AT(s, "g", 28, 1, " Raggiunto 90 (90°00'00\")");
  EXPECT_AT(s, "help", 2, 1, "           90.00  90°00'00\"                                    100 ");
  EXPECT_AT(s, "back", 2, 1, "            9.90  9°54'00\"                                      11 ");
  EXPECT_EQ(motorPositions(s).back(), 399 + 11);
}

// A count too wide for the values line's field is shown after a "%", on
// its row (a 90:1 half-step table: 36000 steps a turn).
TEST(GoToAngle, WideCountsStayOnTheValuesLine) {
  for (const auto& [keys, row] : std::vector<std::pair<std::string, std::string>>{
           {"1 0 0", "          100.00  100°00'00\"                                  %10000"},
           {"- 1 5", "           15.00  -15°00'00\"                                  %-1500"}}) {
    Session s;
    s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 90));
    s.run("N m <Enter> S x G " + keys + " <Enter> <snap g> <F10> x");
    EXPECT_AT(s, "g", 2, 1, row) << keys;
  }
}

TEST(GoToAngle, ThePositionAfterAGoesOnAndTheApproachSideHolds) {
  // From 90 degrees, 0 is 90 degrees back, clockwise: with a lash of 3 steps
  // and approach counter-clockwise the move passes it and comes back, and
  // the table stands on the reference.
  Session s;
  put200(s, "backlash_degrees = 5\napproach = ccw\n");
  s.run("N m <Enter> S x G 9 0 <Enter> <Up> <Up> G 0 <Enter> <snap back> <F10> x", "--port=sim:backlash=3");
  std::vector<long> tables;
  for (const LogEvent& e : s.log())
    if (e.event.rfind("table ", 0) == 0) tables.push_back(std::stol(e.event.substr(6)));
  ASSERT_FALSE(tables.empty());
  const long reference = tables.front();  // after the preload
  EXPECT_EQ(tables.back(), reference);
  EXPECT_AT(s, "back", 2, 1, "            0.00  0°00'00\"");
  EXPECT_AT(s, "back", 28, 1, " Raggiunto 0 ");
}

// G to the last point is a jump, not the end of the sequence: the points
// between can still be made; the space bar at the last point ends it. A
// point is a revisit only when it was made before; --jobs counts each once.
TEST(AutomaticRunKeys, GToTheLastPointIsAJumpNotTheEnd) {
  Session s;
  s.run(routes::toAutomaticRun() + "<Space> G 1 6 <Enter> <snap jumped> B <Space> <snap again> <F2> <F10> x");
  EXPECT_EQ(s.row("jumped", 56).find("SEQUENZA DIVISIONI TERMINATA"), std::string::npos);
  EXPECT_AT(s, "jumped", 5, 1, "   16       18.478     7.654          337.50                           45 ");
  EXPECT_AT(s, "again", 7, 1, "   16       18.478     7.654          337.50   < ripasso               45 ");
  EXPECT_AT(s, "again", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
  const std::string listed = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --jobs");
  EXPECT_NE(listed.find("       4  stopped (F2), lash not taken up, 1 made again"), std::string::npos) << listed;
  Session ended;
  ended.run(routes::toAutomaticRun() + "G 1 6 <Enter> <Space> <snap end> <F2> <F10> x");
  EXPECT_AT(ended, "end", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");  // no move after the last point
  EXPECT_EQ(motorPositions(ended), (std::vector<long>{6, 0}));  // 16 is a division back; F2 completes forward
}

// Small texts that fit their rows: the row-24 note for a long count, one
// step of lash, the rotation's legend in English.
TEST(SmallTexts, FitTheirRows) {
  Session note;
  note.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 333.3333));
  note.run("N m <Enter> S x <Space> A <snap input> <F10> x");
  EXPECT_AT(note, "input", 24, 1, " NOTA : un giro è di 133333.32 passi, le divisioni si fanno su 133333 passi");
  EXPECT_EQ(note.row("input", 25), std::string(80, ' '));
  Session lash;
  put200(lash, "backlash_degrees = 1.8\n");
  lash.run("N m <Enter> S x <snap pos> <F10> x");
  EXPECT_AT(lash, "pos", 26, 20, "M = Gioco 1 passo, antiorario");
  Session english;
  put200(english);
  english.run("N m <Enter> Y x <Space> R 6 0 <Enter> C <Space> <snap turning> x <F10> x", "--lang=en");
  EXPECT_EQ(english.row("turning", 23).find("EXIT"), std::string::npos) << english.row("turning", 23);
}

TEST(AutomaticRunKeys, BackOneDivisionAndGoToAPoint) {
  // 48 steps, 16 divisions clockwise: 3 steps (6 half steps) a division.
  Session s;
  s.run(routes::toAutomaticRun() +
        "B <snap atReference> <Space> <Space> <Space> B <snap back> G 1 0 <Enter> G 1 <Enter> "
        "G 0 <Enter> G 1 7 <Enter> G x <Enter> <snap refused> <Space> <snap next> <F2> <F10> x");
  // B at the reference beeps and moves nothing; B after point 4 goes back
  // to point 3's step; G 10 and G 1 go to theirs from where the motor is,
  // the shorter way round: point 1 is 21 steps on from point 10, 27 back.
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-6, -12, -18, -12, -54, -96, -102, -108}));
  EXPECT_EQ(s.count("beep"), 1 + 4);  // the start-up's, then B at the reference, G 0, G 17, G x
  EXPECT_AT(s, "back", 7, 1, "    3       14.142   -14.142           45.00   < ripasso                6 ");
  EXPECT_AT(s, "refused", 9, 1, "    1       20.000     0.000            0.00   < ripasso                0 ");
  // Point 2 was made before: reached again with the space bar, it is a revisit.
  EXPECT_AT(s, "next", 10, 1, "    2       18.478    -7.654           22.50   < ripasso                3 ");
  EXPECT_AT(s, "atReference", 59, 1, "  B = Punto precedente        G = Vai al punto N°");
  // The record marks the points reached again.
  std::vector<fs::path> jobs;
  for (const auto& e : fs::directory_iterator(s.home() / "lavori")) jobs.push_back(e.path());
  ASSERT_EQ(jobs.size(), 1u);
  const std::string csv = fileBytes(jobs[0] / "job.csv");
  std::size_t revisits = 0;
  for (std::size_t at = csv.find(",\"revisit\"\r\n"); at != std::string::npos;
       at = csv.find(",\"revisit\"\r\n", at + 1))
    ++revisits;
  EXPECT_EQ(revisits, 3u);
  EXPECT_NE(csv.find("\r\n4,7.65"), std::string::npos);
}

TEST(ProgramRun, NinetyThreeTimesAndTheCompletion) {
  Session s;
  put200(s);
  s.run(
      "N m <Enter> S x <Space> P quattro <Enter> 9 0 <Space> x 3 <Enter> 100 <Enter> 6 <Enter> 20 <Enter> O N "
      "<snap first> <Space> <Space> <Space> <snap last> <F2> <F10> x");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-100, -200, -300, -400}));
  EXPECT_AT(s, "last", 6, 1, "    4        0.000    20.000          270.00                          150 ");
  EXPECT_AT(s, "last", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
  EXPECT_EQ(fileBytes(s.home() / "programmi" / "quattro.txt"), "90 x3\n");
  // A second start finds it by name.
  s.run(
      "N m <Enter> S x <Space> P quattro <Enter> <snap found> S 100 <Enter> 6 <Enter> 20 <Enter> A N <Space> "
      "<F10> x");
  EXPECT_AT(s, "found", 10, 1, " Programma salvato : 90 x3");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{100}));
}

// A program saved under the name is replaced only when asked: N keeps the
// file and runs the new one unsaved, S replaces it.
TEST(ProgramRun, ASavedProgramIsReplacedOnlyWhenAsked) {
  for (const char* answer : {"N", "S"}) {
    Session s;
    s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
    s.putFile("programmi/quattro.txt", "90 x3\n");
    s.run(std::string("N m <Enter> S x <Space> P quattro <Enter> N 4 5 <Space> x 7 <Enter> <snap asked> ") + answer +
          " 100 <Enter> 6 <Enter> 20 <Enter> O N <F10> x");
    EXPECT_AT(s, "asked", 16, 1, " Sostituire il programma salvato con questo (S / N) ? ");
    EXPECT_EQ(fileBytes(s.home() / "programmi" / "quattro.txt"), std::string(answer) == "N" ? "90 x3\n" : "45 x7\n")
        << answer;
  }
}

TEST(ProgramRun, AProgramThatCannotBeSavedIsRunUnsavedAndSaysWhy) {
  // A file where the programs' folder should be: the save fails, the program stays.
  Session s;
  put200(s);
  s.putFile("programmi", "a file, not a folder");
  s.run(
      "N m <Enter> S x <Space> P quattro <Enter> 9 0 <Space> x 3 <Enter> <snap unsaved> 100 <Enter> 6 <Enter> 20 "
      "<Enter> O N <Space> <F10> x");
  EXPECT_AT(s, "unsaved", 16, 1, " Programma non salvato (vale per questo lavoro) :");
  EXPECT_NE(s.row("unsaved", 17).find("programmi"), std::string::npos) << s.row("unsaved", 17);
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-100}));
  EXPECT_NE(s.stderrText().find("the program quattro was not saved"), std::string::npos) << s.stderrText();
}

TEST(ProgramRun, ASavedProgramThatCannotBeReadIsSaidAndTypedAgain) {
  // programmi/quattro.txt a folder: said with the file, then typed.
  Session s;
  put200(s);
  std::filesystem::create_directories(s.home() / "programmi" / "quattro.txt");
  s.run(
      "N m <Enter> S x <Space> P quattro <Enter> <snap unread> 9 0 <Space> x 3 <Enter> 100 <Enter> 6 <Enter> 20 "
      "<Enter> O N <Space> <F10> x");
  EXPECT_AT(s, "unread", 10, 1, " Programma salvato non letto, scriverlo di nuovo :");
  EXPECT_NE(s.row("unread", 11).find("quattro.txt"), std::string::npos) << s.row("unread", 11);
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-100}));
}

TEST(ProgramRun, RefusedProgramsAndTheNearestStep) {
  struct Case {
    const char* program;
    const char* message;  // row 15 after it
  };
  const Case refused[] = {
      {"4 0 0", " Il totale degli incrementi supera 360 gradi : 400"},
      // Its sum overflowed before, typed or read from a file.
      {"9 9 9 9 9 9 9 x 2 6", " Il totale degli incrementi supera 360 gradi : 259999974 "},
      {"3 0 <Space> x", " Non è un incremento : x"},
      {"3 0 <Space> 1 2 ° 6 0 '", " Non è un incremento : 12°60'"},
      {"1 <Space> x 2 0 0", " Troppi punti per i passi del motore in un giro : 200"},
  };
  for (const Case& c : refused) {
    Session s;
    put200(s);
    s.run(std::string("N m <Enter> S x <Space> P <Enter> ") + c.program + " <Enter> <snap refused> <F10> x");
    EXPECT_AT(s, "refused", 15, 1, c.message) << c.program;
    EXPECT_EQ(s.count("beep"), 2) << c.program;
  }
  // 30 degrees are 16.67 steps: on the nearest step the points stand at
  // 17, 33 and 50 steps from the reference, never 17 + 17.
  Session s;
  put200(s);
  s.run(
      "N m <Enter> S x <Space> P <Enter> 3 0 <Space> x 3 <Enter> 100 <Enter> 6 <Enter> 20 <Enter> <snap box> x A N "
      "<Space> <Space> <Space> <F10> x");
  EXPECT_AT(s, "box", 17, 12, "Errore massimo con il passo più vicino: .6 gradi");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{34, 66, 100}));
}

TEST(ContinuousRotation, StepsAtTheRateAndStopsOnAKey) {
  // 360 degrees a minute of a 200-step turn: a step every 0.3 s.
  Session s;
  put200(s);
  s.run("N m <Enter> S x <Space> R 3 6 0 <Enter> A <snap ready> <Space> <wait 3> x <snap stopped> <Esc> <Up> <F10> x");
  EXPECT_AT(s, "ready", 13, 1, " Velocità del pezzo : 360 gradi al minuto, un passo ogni .3 s");
  const std::vector<double> t = stepTimes(s);
  ASSERT_GE(t.size(), 10u);
  const std::size_t turning = 10;  // the steps before the key at 3 s (it ends the wait for the 11th), then the Up
  for (std::size_t i = 1; i < turning; ++i) EXPECT_NEAR(t[i] - t[i - 1], 0.3, 1e-4) << i;
  EXPECT_AT(s, "stopped", 18, 1, " Fermato dopo 10 passi, pari a 18 gradi (18°00'00\")");
  // Positioning goes on from where the rotation stopped.
  EXPECT_EQ(motorPositions(s), (std::vector<long>{20, 22}));
}

TEST(ContinuousRotation, ASlowRateStopsAtTheKeyNotAtTheNextStep) {
  // 1 degree a minute on 200 steps: a step every 108 s. The key after 2 s
  // stops it then, after the one step made at the start.
  Session s;
  put200(s);
  s.run("N m <Enter> S x <Space> R 1 <Enter> O <Space> <wait 2> x <snap stopped> <F10> x");
  EXPECT_AT(s, "stopped", 18, 1, " Fermato dopo 1 passo, pari a 1.8 gradi");
  const std::vector<double> t = stepTimes(s);
  ASSERT_EQ(t.size(), 1u);
  EXPECT_LT(s.timeOf("snap stopped") - t[0], 2.5);
}

TEST(ContinuousRotation, RampsAndRefusesARateTooHigh) {
  Session s;
  put200(s, "ramp_start_seconds = 1\nramp_steps = 3\n");
  s.run("N m <Enter> S x <Space> R 4 0 0 0 <Enter> <snap fast> 3 6 0 <Enter> O <Space> <wait 5> x <F10> x");
  EXPECT_AT(s, "fast", 9, 1, " Velocità non raggiungibile : il massimo è 3456 gradi al minuto");
  const std::vector<double> t = stepTimes(s);
  ASSERT_GE(t.size(), 8u);
  std::vector<double> gaps;
  for (std::size_t i = 1; i < t.size(); ++i) gaps.push_back(t[i] - t[i - 1]);
  // Faster over the first steps, 0.3 s in the middle, slower over the last.
  EXPECT_GT(gaps[0], gaps[1]);
  EXPECT_GT(gaps[1], gaps[2]);
  EXPECT_NEAR(gaps[3], 0.3, 1e-4);
  EXPECT_GT(gaps.back(), gaps[gaps.size() - 2]);
  EXPECT_LT(motorPositions(s).back(), 0);  // clockwise
}

TEST(ContinuousRotation, RefusesARateTooLowForAStepAnHour) {
  // 200 steps: a step an hour is 0.03 degrees a minute.
  Session s;
  put200(s);
  s.run("N m <Enter> S x <Space> R 1 e - 3 0 0 <Enter> <snap slow> 1 <Enter> <snap ok> <F10> x");
  EXPECT_AT(s, "slow", 9, 1, " Velocità troppo bassa : il minimo è .03 gradi al minuto");
  EXPECT_AT(s, "ok", 11, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ");
}

TEST(GearBlankRun, RefusesAModuleNoGearHas) {
  // A diametral pitch of 1e30 (and "12d30", read as 12 x 10^30) is a module
  // of nothing: asked again, as a module of 0 is.
  for (const char* pitch : {"1 e 3 0", "1 2 d 3 0"}) {
    Session s;
    put200(s);
    s.run(std::string("N m <Enter> S x <Space> I P 2 0 <Enter> ") + pitch +
          " <Enter> <snap again> 1 0 <Enter> <snap gear> <F10> x");
    EXPECT_AT(s, "again", 9, 21, "DIAMETRAL PITCH (DENTI PER POLLICE) ? ") << pitch;
    EXPECT_AT(s, "gear", 12, 6, "Diametro primitivo          :   50.800 mm") << pitch;
  }
}

TEST(GearBlankRun, ValuesThenTheDivisionByTheNearestStep) {
  Session s;
  put200(s);
  s.run("N m <Enter> S x <Space> I M 2 0 <Enter> 2 <Enter> <snap gear> O N <Space> <F10> x");
  EXPECT_AT(s, "gear", 11, 6, "Diametro esterno del pezzo  :   44.000 mm");
  EXPECT_AT(s, "gear", 12, 6, "Diametro primitivo          :   40.000 mm");
  EXPECT_AT(s, "gear", 13, 6, "Profondità di taglio        :    4.500 mm");
  EXPECT_AT(s, "gear", 14, 6, "Fresa                       :  N° 3 di 8, modulare (da 17 a 20 denti)");
  EXPECT_EQ(motorPositions(s), (std::vector<long>{-20}));  // 10 steps a tooth
  // 30 teeth of 200 steps: offered on the nearest step, 7 steps to the second.
  Session n;
  put200(n);
  n.run("N m <Enter> S x <Space> I P 3 0 <Enter> 1 2 <Enter> <snap gear> S O N <Space> <Space> <F10> x");
  EXPECT_AT(n, "gear", 16, 1, " ATTENZIONE : 30 denti non sono un numero intero di passi del motore");
  EXPECT_AT(n, "gear", 11, 6, "Diametro esterno del pezzo  :   67.733 mm  (2.6667 pollici)");
  EXPECT_AT(n, "gear", 14, 6, "Fresa                       :  N° 4 di 8, Brown & Sharpe (da 26 a 34 denti)");
  EXPECT_EQ(motorPositions(n), (std::vector<long>{-14, -26}));
  // A fractional tooth count is asked again, not rounded.
  Session half;
  put200(half);
  half.run("N m <Enter> S x <Space> I M 2 0 . 5 <Enter> <snap again> 2 0 <Enter> 2 <Enter> <snap gear> <F10> x");
  EXPECT_EQ(half.count("beep"), 1 + 1);  // the start-up's, then 20.5
  EXPECT_AT(half, "again", 8, 21, "NUMERO DEI DENTI ? ");
  EXPECT_AT(half, "gear", 12, 6, "Diametro primitivo          :   40.000 mm");
}

}  // namespace
}  // namespace talverno::testing
