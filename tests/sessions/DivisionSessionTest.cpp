// SPDX-License-Identifier: GPL-2.0-or-later
// Positioning, the mode choice, the division inputs and the automatic run.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// A session with one configuration file `m.tav` loaded and on the positioning screen.
std::string loadM() { return "N m <Enter> S x "; }

void putConfig(Session& s, double steps, double ratio, const char* mode = "passo intero") {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", steps, mode, 0.03125,
                             ratio >= 1 ? "riduzione " : "moltiplicazione ", ratio));
}

int countPulses(const std::vector<int>& bytes, int high) {
  int n = 0;
  for (int b : bytes) n += b == high;
  return n;
}

TEST(DivisionSession, TheTypicalRunOfSixteenDivisions) {
  Session s;
  s.run(routes::toPositioning() +
        "<Up> <Up> <Up> <Space> <snap mode> A <snap inputs> 100 <Enter> 6 <Enter> 20 <Enter> 16 <Enter> O "
        "N <snap first> " +
        repeat("<Space>", 15) + "<snap last> <F2> <snap endscreen> <F10> <snap closing> x");
  EXPECT_AT(s, "mode", 7, 13, "VUOI IL FUNZIONAMENTO AUTOMATICO O MANUALE (A / M) ? ");
  EXPECT_AT(s, "inputs", 7, 1, "              divisioni -  2  3  4  6  8  12  16  24  48 ");
  EXPECT_AT(s, "first", 1, 1, " N°Punto   X Coord   Y Coord      Angolo al centro              Passi eseguiti");
  EXPECT_AT(s, "first", 58, 1, "  F1 = HELP   C = Cancella   P = Posizionam.   ESC = Menù Config.   F10 = EXIT");
  const char* rows[] = {
      "    1       20.000     0.000            0.00                            0 ",
      "    2       18.478    -7.654           22.50                            3 ",
      "    3       14.142   -14.142           45.00                            6 ",
      "    4        7.654   -18.478           67.50                            9 ",
      "    5        0.000   -20.000           90.00                           12 ",
  };
  for (int i = 0; i < 5; ++i) EXPECT_AT(s, "last", 3 + i, 1, rows[i]);
  EXPECT_AT(s, "last", 18, 1, "   16       18.478     7.654          337.50                           45 ");
  EXPECT_AT(s, "last", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
  EXPECT_AT(s, "last", 58, 1, std::string(30, ' ') + "F2 = PER CONTINUARE" + std::string(19, ' ') + "F10 = EXIT");
  EXPECT_AT(s, "endscreen", 11, 1, "**                              TERMINE PROGRAMMA !");
  // Three counter-clockwise positioning pulses, then one whole turn clockwise.
  const auto bytes = s.portBytes();
  EXPECT_EQ(countPulses(bytes, 9), 3);
  EXPECT_EQ(countPulses(bytes, 11), 48);
  std::string why;
  EXPECT_TRUE(portBytesLegal(bytes, why)) << why;
  EXPECT_TRUE(pulsesLast(s.log(), 0.03125 / 2, 1e-4, why)) << why;
  // Every move ends with the board's position: 3 steps up, then one turn clockwise.
  EXPECT_EQ(s.count("motor 6"), 1);
  EXPECT_EQ(s.lastMotor(), 6 - 96);
  // Sixteen tool circles of radius 12 (6 mm on a 100 mm object) on the 80-pixel circle.
  auto png = s.png("last");
  EXPECT_EQ(png.colour(400 + 12, 240), 13);
  EXPECT_EQ(png.colour(320, 320 + 12), 13);
  EXPECT_EQ(png.colour(320 + 200, 240), 14);  // the rim
}

TEST(DivisionSession, PositioningStepsAndFallsBackAt359) {
  Session s;
  putConfig(s, 200, 1);
  s.run(loadM() + "<snap start> " + repeat("<Up>", 199) + "<snap u199> <Up> <snap u200> <Up> <snap u201>");
  EXPECT_AT(s, "start", 29, 1, "  F1 = HELP               ESC = Menù configurazione               F10 = EXIT");
  EXPECT_AT(s, "start", 27, 2, "< Posizionamento Fine >");
  EXPECT_AT(s, "start", 26, 13, "↑↓");
  EXPECT_AT(s, "u199", 2, 1, "          358.20  358°12'00\"                                   199 ");
  EXPECT_AT(s, "u200", 2, 1, "          360.00  360°00'00\"                                   200 ");
  EXPECT_AT(s, "u201", 2, 1, "            1.80  1°48'00\"                                       1 ");
  EXPECT_EQ(s.row("u201", 3), std::string(80, ' '));
  auto png = s.png("start");
  EXPECT_EQ(png.colour(0, 49), 14);     // the yellow border of the viewport
  EXPECT_EQ(png.colour(230, 240), 15);  // the dashed cross
  EXPECT_EQ(png.colour(238, 240), 0);
  EXPECT_EQ(png.colour(423, 240), 15);  // the marker at 0 degrees
  Session d;
  putConfig(d, 200, 1);
  d.run(loadM() + "<Down> <snap down>");
  EXPECT_AT(d, "down", 2, 1, "            1.80  -1°48'00\"                                     -1 ");
  EXPECT_EQ(d.count("port 11"), 1);
}

TEST(DivisionSession, HalfStepsFallBackBeforeTheFullTurn) {
  Session s;
  putConfig(s, 200, 1, "mezzo passo");
  s.run(loadM() + repeat("<Up>", 399) + "<snap u399> <Up> <snap u400>");
  EXPECT_AT(s, "u399", 2, 1, "          359.10  359°06'00\"                                   399 ");
  EXPECT_AT(s, "u400", 2, 1, "            0.90  0°54'00\"                                       1 ");
}

TEST(DivisionSession, TheHelpAndTheModeChoiceReturnWhereTheyShould) {
  Session s;
  s.run(routes::toPositioning() +
        "<Up> <F1> <snap p1> x <snap p2> x <snap pos> <Space> <F1> x x <snap mode> <Esc> <snap again>");
  EXPECT_AT(s, "p1", 1, 24, "   GUIDA POSIZIONAMENTO DEL PEZZO");
  EXPECT_AT(s, "p2", 24, 16, "F1 = PER RIVEDERE");
  EXPECT_AT(s, "pos", 2, 1, "            0.00");  // drawn again with the angle back at 0
  EXPECT_AT(s, "mode", 7, 13, "VUOI IL FUNZIONAMENTO AUTOMATICO O MANUALE");
  EXPECT_AT(s, "again", 2, 1, "            0.00");
  EXPECT_EQ(s.count("port 9"), 1);  // only the one Up moved the motor
}

TEST(DivisionSession, InputChecksRefuseWhatCannotBeMade) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> A 0 <Enter> <snap zero> 100 <Enter> 10 <Enter> 45 <Enter> <snap material> N "
        "100 <Enter> 9.9 <Enter> 45 <Enter> <snap nomaterial> 1 <Enter> 49 <Enter> 18 <Enter> <snap angle> x 16 "
        "<Enter> <snap dir>");
  EXPECT_AT(s, "zero", 10, 21, "DIAMETRO DELL'OGGETTO DA DIVIDERE  ? ");
  EXPECT_AT(s, "material", 14, 1, std::string(80, '*'));
  EXPECT_AT(s, "material", 17, 1, "**   IL MATERIALE TRA IL BORDO UTENSILE E IL BORDO DELL'OGGETTO DA DIVIDERE   **");
  EXPECT_AT(s, "material", 20, 31, "CONTINUARE ? ( S / N )");
  EXPECT_AT(s, "nomaterial", 15, 21, "N° DI DIVISIONI ? ");
  EXPECT_AT(s, "angle", 15, 8, "L'angolo al centro tra due divisioni contigue non è divisibile per");
  EXPECT_AT(s, "dir", 17, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ");
  EXPECT_EQ(s.count("beep"), 5);  // the space bar, 0, the material, 1 and 49 divisions
}

TEST(DivisionSession, InterferenceAsksTheToolAgain) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> A 100 <Enter> 7.81 <Enter> 20 <Enter> 16 <Enter> <snap warn> x <snap again> "
        "7.8 <Enter> 20 <Enter> 16 <Enter> <snap dir>");
  EXPECT_AT(s, "warn", 15, 31, "INTERFERENZA DIVISIONI !");
  EXPECT_AT(s, "warn", 22, 1, std::string(80, '*'));
  EXPECT_AT(s, "again", 10, 21, "DIAMETRO DELL'OGGETTO DA DIVIDERE  ? 100");
  EXPECT_AT(s, "again", 11, 21, "DIAMETRO DELL'UTENSILE UTILIZZATO ? ");
  EXPECT_EQ(s.row("again", 15), std::string(80, ' '));
  EXPECT_AT(s, "dir", 17, 21, "ROTAZIONE ORARIA");
}

TEST(DivisionSession, FractionalDivisionsMoveWholeSteps) {
  Session s;
  putConfig(s, 200, 1);
  s.run(loadM() + "<Space> A 100 <Enter> 4 <Enter> 20 <Enter> 2.5 <Enter> A N <Space> <snap run>");
  EXPECT_AT(s, "run", 4, 1, "    2      -16.180    11.756          144.00                           80 ");
  EXPECT_EQ(countPulses(s.portBytes(), 9), 80);
  EXPECT_AT(s, "run", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
}

// 50 steps at ratio 1.25: 62.5 steps a turn, 62 for the board. 2.5
// divisions (24.8 steps) are refused; 2 are made of 31 steps, shown as such.
TEST(DivisionSession, ATurnOfNoWholeStepsIsJudgedOnTheStepsMade) {
  Session s;
  putConfig(s, 50, 1.25);
  s.run(loadM() +
        "<Space> A 100 <Enter> 4 <Enter> 20 <Enter> <snap note> 2.5 <Enter> <snap refused> x 2 <Enter> O N <Space> "
        "<snap run>");
  EXPECT_AT(s, "note", 7, 1, "              divisioni -  2  31  62 ");
  EXPECT_AT(s, "note", 24, 1, " NOTA : un giro del pezzo è di 62.5 passi, le divisioni si fanno su 62 passi");
  EXPECT_AT(s, "refused", 15, 8, "L'angolo al centro tra due divisioni contigue non è divisibile per");
  EXPECT_AT(s, "run", 4, 1, "    2      -19.994    -0.503          178.56                           31 ");
  EXPECT_EQ(countPulses(s.portBytes(), 11), 31);
}

TEST(DivisionSession, SixtyPointsReuseTheTableFromTheTop) {
  Session s;
  putConfig(s, 200, 3);
  s.run(loadM() + "<Space> A 100 <Enter> 1 <Enter> 40 <Enter> 60 <Enter> O N " + repeat("<Space>", 51) + "<snap run>");
  EXPECT_AT(s, "run", 3, 1, "   52");
  EXPECT_EQ(s.text("run", 4, 1, 74), std::string(74, ' '));
  EXPECT_AT(s, "run", 5, 1, "    3");
  EXPECT_AT(s, "run", 53, 1, "   51");
}

TEST(DivisionSession, PointNumbersFrom1000GetThePercentMark) {
  Session s;
  putConfig(s, 200, 10);  // 2000 steps a turn, 1000 divisions of 2 steps
  s.run(loadM() + "<Space> A 100 <Enter> 0.1 <Enter> 40 <Enter> 1000 <Enter> O N " + repeat("<Space>", 999) +
        "<snap run>");
  EXPECT_AT(s, "run", 32, 1, "  999");
  // the rest of the row moves right by the two extra characters
  EXPECT_AT(s, "run", 33, 1, "  %1000       39.999     0.251          359.64                         1998 ");
  EXPECT_AT(s, "run", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
}

TEST(DivisionSession, F2DuringAMoveWaitsForItsEnd) {
  Session s;
  putConfig(s, 200, 1);
  // 100 steps a division at 32 steps a second: F2 one second into the move,
  // a second F2 during the completion. The division ends, one completion follows.
  s.run(loadM() +
        "<Space> A 100 <Enter> 4 <Enter> 20 <Enter> 2 <Enter> O N <Space> <wait 1> <F2> <wait 4> <F2> "
        "<snap endscreen>");
  EXPECT_EQ(countPulses(s.portBytes(), 11), 100 + 100);
  EXPECT_EQ(s.count("trap F2"), 1);
  EXPECT_AT(s, "endscreen", 11, 33, "TERMINE PROGRAMMA !");
  std::string why;
  EXPECT_TRUE(portBytesLegal(s.portBytes(), why)) << why;
}

TEST(DivisionSession, ClearReturnsToTheReferenceAndReenablesHelp) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> A 100 <Enter> 6 <Enter> 20 <Enter> 16 <Enter> A N <Space> <Space> <F1> <snap nohelp> "
        "C <snap cleared> <F1> <snap help>");
  EXPECT_EQ(s.count("trap F1"), 1);  // refused after the first space, alive after C
  EXPECT_EQ(countPulses(s.portBytes(), 9), 6 + 42);
  EXPECT_AT(s, "cleared", 3, 1, "    1       20.000     0.000");
  EXPECT_EQ(s.row("cleared", 4), std::string(80, ' '));
  EXPECT_AT(s, "help", 2, 24, "   GUIDA SUL FUNZIONAMENTO AUTOMATICO");
}

TEST(DivisionSession, TheDrawingOfFourDivisions) {
  Session s;
  putConfig(s, 200, 1);
  s.run(loadM() +
        "<Space> A 100 <Enter> 2 <Enter> 40 <Enter> 4 <Enter> O N <Space> <Space> <Space> <snap run> <F2> <snap "
        "endscreen>");
  auto png = s.png("run");
  // The dashed reference radius from the centre to (480, 240), then chords
  // to (320, 400), (160, 240) and (320, 80); each chord starts on the pixel
  // of the point before, so only the last point keeps colour 13.
  EXPECT_EQ(png.colour(321, 240), 10);
  EXPECT_EQ(png.colour(324, 240), 0);
  EXPECT_EQ(png.colour(480, 240), 10);
  EXPECT_EQ(png.colour(479, 241), 10);
  EXPECT_EQ(png.colour(320, 400), 10);
  EXPECT_EQ(png.colour(160, 240), 10);
  EXPECT_EQ(png.colour(320, 80), 13);
  for (auto [x, y] : {std::pair{484, 240}, {320, 404}, {156, 240}, {320, 76}})
    EXPECT_EQ(png.colour(x, y), 13) << x << "," << y;  // the tool circles, radius 4
  EXPECT_EQ(countPulses(s.portBytes(), 11), 200);      // 150, then 50 for F2
}

TEST(DivisionSession, TheEndScreenLeadsBackToPositioningOrLoading) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> A 100 <Enter> 6 <Enter> 20 <Enter> 16 <Enter> O N <F2> R <snap pos> <Space> A 100 <Enter> "
        "6 <Enter> 20 <Enter> 16 <Enter> O N <F2> <Esc> <snap listing>");
  EXPECT_AT(s, "pos", 2, 1, "            0.00");
  EXPECT_AT(s, "listing", 1, 12, "FILE DI CONFIGURAZIONE");
}

TEST(DivisionSession, ATooFineConfigurationIsRefusedAtPositioning) {
  Session s;
  putConfig(s, 2000001, 1);
  s.run(loadM() + "<snap refused> x <snap menu>");
  EXPECT_AT(s, "refused", 10, 20, "ATTENZIONE ! CONFIGURAZIONE NON UTILIZZABILE");
  EXPECT_AT(s, "menu", 15, 33, "Seleziona 1 - 3");
  // A 48-step motor with a 1:100 multiplication: no whole step per turn.
  Session coarse;
  putConfig(coarse, 48, 0.01);
  coarse.run(loadM() + "<snap refused> x <snap menu>");
  EXPECT_AT(coarse, "refused", 10, 20, "ATTENZIONE ! CONFIGURAZIONE NON UTILIZZABILE");
  EXPECT_AT(coarse, "refused", 12, 8, "Un giro del pezzo richiede meno di un passo del motore:");
  EXPECT_AT(coarse, "menu", 15, 33, "Seleziona 1 - 3");
  EXPECT_TRUE(coarse.portBytes().empty());
}

TEST(DivisionSession, DrawingsFarLargerThanTheScreenDoNotHang) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> A 1 <Enter> 1 <Enter> 3000000 <Enter> S 4 <Enter> O N <Space> <Space> <Space> <snap last> "
        "<F10> x");
  EXPECT_AT(s, "last", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
  Session m;
  m.run(routes::toPositioning() +
        "<Space> M 300000000 <Enter> 10 <Enter> 20 <Enter> N <Up> <Up> <Space> <snap manual> <F10> x");
  EXPECT_AT(m, "manual", 58, 1, " C = Cancella");
  EXPECT_EQ(m.log().back().event, "exit 0");
}

TEST(DivisionSession, ExactDivisionsOfCommonRatiosAreAccepted) {
  struct Case {
    double steps, ratio;
    const char* count;
  } cases[] = {{48, 30, "2"}, {200, 50, "16"}, {200, 100, "25"}, {48, 60, "36"}};
  for (const auto& c : cases) {
    // The list offers the count, on the input screen or on its own page first.
    Session list;
    putConfig(list, c.steps, c.ratio);
    list.run(loadM() + "<Space> A <snap list>");
    const bool page = list.text("list", 2, 28, 19) == "DIVISIONI POSSIBILI";
    std::string shown;
    for (int r = page ? 5 : 7; r <= (page ? 40 : 9); ++r) shown += list.row("list", r) + " ";
    EXPECT_NE(shown.find(std::string(" ") + c.count + " "), std::string::npos) << shown;
    // And the count check takes it: the direction is asked next.
    Session s;
    putConfig(s, c.steps, c.ratio);
    s.run(loadM() + "<Space> A " + (page ? "x " : "") + "100 <Enter> 1 <Enter> 40 <Enter> " + c.count +
          " <Enter> <snap count>");
    EXPECT_AT(s, "count", 17, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ")
        << c.steps << " x " << c.ratio << ": " << c.count;
  }
}

TEST(DivisionSession, F1DuringTheReturnMoveWaitsForTheWorkpieceToBeBack) {
  Session s;
  putConfig(s, 200, 1);
  // C at the first point makes a whole turn (200 steps, 6.25 s); F1 one second in.
  s.run(loadM() +
        "<Space> A 100 <Enter> 4 <Enter> 20 <Enter> 4 <Enter> O N C <wait 1> <F1> <snap help> x x <snap again>");
  EXPECT_AT(s, "help", 2, 24, "   GUIDA SUL FUNZIONAMENTO AUTOMATICO");
  EXPECT_EQ(countPulses(s.portBytes(), 11), 200);
  EXPECT_EQ(s.lastMotor(), -400);  // one whole turn clockwise, in half steps
  EXPECT_AT(s, "again", 3, 1, "    1       20.000     0.000            0.00                            0 ");
}

TEST(DivisionSession, EveryPossibleDivisionIsShown) {
  Session s;
  putConfig(s, 200, 36, "mezzo passo");  // 14400 steps a turn: 62 possible counts
  s.run(loadM() + "<Space> A <snap list> x <snap inputs>");
  std::vector<int> shown;
  for (int r = 5; r <= 40; ++r) {
    std::istringstream row(s.row("list", r));
    for (int n; row >> n;) shown.push_back(n);
  }
  std::vector<int> expected;
  for (int n = 2; n <= 14400; ++n)
    if (14400 % n == 0) expected.push_back(n);
  EXPECT_EQ(shown, expected);
  EXPECT_AT(s, "list", 2, 28, "DIVISIONI POSSIBILI");
  EXPECT_AT(s, "inputs", 7, 1, "              divisioni -  2  3  4  5  6  8  9  10 ");
  EXPECT_EQ(s.row("inputs", 9).substr(77), "...");
  EXPECT_AT(s, "inputs", 10, 21, "DIAMETRO DELL'OGGETTO DA DIVIDERE  ? ");
}

TEST(DivisionSession, RotaryTablesUpTo2000000StepsATurn) {
  struct Case {
    double steps;
    const char* mode;
    double ratio;
    const char* up;  // the positioning values after one Up
  } cases[] = {
      {32767, "passo intero", 1, "            0.01  0°00'40\"                                       1 "},
      {32768, "passo intero", 1, "            0.01  0°00'40\"                                       1 "},
      {200, "mezzo passo", 90, "            0.01  0°00'36\"                                       1 "},  // 36000
      // 288000: 4.5 seconds, rounded as G's report rounds it
      {400, "mezzo passo", 360, "            0.00  0°00'05\"                                       1 "},
  };
  for (const auto& c : cases) {
    Session s;
    putConfig(s, c.steps, c.ratio, c.mode);
    s.run(loadM() + "<Up> <snap up> <Space> M <snap manual>");
    EXPECT_AT(s, "up", 2, 1, c.up) << c.steps << " x " << c.ratio;
  }
  Session table;
  putConfig(table, 200, 90, "mezzo passo");
  table.run(loadM() + "<Space> M <snap manual>");
  EXPECT_AT(table, "manual", 6, 14, " tra il motore e il riduttore è uguale a  36000 ");
}

// A 90:1 worm under a 200-step motor at half step: 36000 steps a turn.
void putWormTable(Session& s) { putConfig(s, 200, 90, "mezzo passo"); }
std::string thirtySevenDivisions() {
  return loadM() + "<Space> A x 100 <Enter> 1 <Enter> 40 <Enter> 37 <Enter> ";
}  // x: past the list page

TEST(DivisionSession, AWormTableDividesAndEndsAtItsReference) {
  for (int count : {48, 360, 3600}) {
    Session s;
    putWormTable(s);
    s.run(loadM() + "<Space> A x 100 <Enter> .05 <Enter> 40 <Enter> " + std::to_string(count) + " <Enter> O N " +
          repeat("<Space>", count - 1) + "<snap last> <F2> <snap end>");
    EXPECT_AT(s, "last", 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ") << count;
    EXPECT_AT(s, "end", 11, 33, "TERMINE PROGRAMMA !") << count;
    EXPECT_EQ(s.lastMotor(), -36000) << count;  // one whole turn clockwise
    EXPECT_EQ(s.count("beep"), 2) << count;     // the position taken and the last point: no refusal
  }
}

TEST(DivisionSession, ThirtySevenDivisionsByTheNearestStep) {
  Session whole;
  putWormTable(whole);
  whole.run(thirtySevenDivisions() + "<snap refused> x <snap again>");
  EXPECT_AT(whole, "refused", 15, 8, "L'angolo al centro tra due divisioni contigue non è divisibile per");
  EXPECT_AT(whole, "again", 15, 21, "N° DI DIVISIONI ? ");  // the default mode asks the count again
  Session s;
  putWormTable(s);
  s.run(thirtySevenDivisions() + "<snap warning> <Esc> <snap count> 37 <Enter> x O N <snap first> " +
            repeat("<Space>", 36) + "<snap last> <F2> <snap end>",
        "--divisions=nearest");
  // 36000 / 37 = 972.97...: the farthest point is 18/37 of a step off, 0.0049 degrees.
  EXPECT_AT(s, "warning", 17, 12, "Errore massimo con il passo più vicino: .0049 gradi");
  EXPECT_AT(s, "warning", 18, 10, "Un tasto prosegue con il passo più vicino, ESC cambia il numero");
  EXPECT_AT(s, "last", 4, 1, "    2       39.425    -6.760            9.73                          973 ");
  EXPECT_AT(s, "last", 5, 1, "    3       37.715   -13.326           19.46                         1946 ");
  EXPECT_AT(s, "last", 39, 1, "   37       39.425     6.760          350.27                        35027 ");
  EXPECT_AT(s, "count", 15, 21, "N° DI DIVISIONI ? ");  // Esc: the count again
  EXPECT_AT(s, "end", 11, 33, "TERMINE PROGRAMMA !");
  EXPECT_EQ(s.lastMotor(), -36000);  // one whole turn clockwise, 36000 half steps: back at the reference
}

}  // namespace
}  // namespace talverno::testing
