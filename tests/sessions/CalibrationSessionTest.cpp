// SPDX-License-Identifier: GPL-2.0-or-later
// The calibration screen, the test revolution and the calibration help.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

TEST(CalibrationSession, TheScreenAndAFullStepTestRevolution) {
  Session s;
  s.run("S 2 <snap cal> T <snap test> S <snap save>");
  EXPECT_AT(s, "cal", 2, 22, "PROCEDURA PER LA TARATURA DEL MOTORE");
  EXPECT_AT(s, "cal", 7, 1, "    R = Ritardo tra i passi .....................:  .03125 in secondi");
  EXPECT_AT(s, "cal", 12, 1, "               Il motore ha n°  200 passi per ");
  EXPECT_AT(s, "cal", 9, 1, "       La porta stampante su questo computer è   : &H0");
  EXPECT_EQ(s.row("cal", 22), " F1 = HELP       ESC = Menù configurazione       F5 = DEFAULT        F10 = EXIT ");
  const auto bytes = s.portBytes();
  ASSERT_EQ(bytes.size(), 402u);
  EXPECT_EQ(bytes.front(), 0);
  EXPECT_EQ(bytes.back(), 0);
  for (std::size_t i = 1; i + 1 < bytes.size(); i += 2) {
    EXPECT_EQ(bytes[i], 11);
    EXPECT_EQ(bytes[i + 1], 3);
  }
  std::string why;
  EXPECT_TRUE(pulsesLast(s.log(), 0.03125 / 2, 1e-4, why)) << why;  // clock high for half of each step
  const double first = s.timeOf("port 11"), last = s.timeOf("port 0", 2);
  EXPECT_NEAR(last - first, 6.25, 0.01);
  EXPECT_AT(s, "test", 12, 35, "CON 200 PASSI");
  EXPECT_AT(s, "test", 20, 29, "TIMING DI  .03125  SECOND");
  // A ring of circles of radius 4 in colour 13 around (320, 240) at radius 200.
  auto png = s.png("test");
  EXPECT_EQ(png.colour(524, 240), 13);  // the circle of the last step at angle 0
  EXPECT_EQ(png.colour(320, 444), 13);  // a quarter turn clockwise (y down)
  EXPECT_EQ(png.colour(320, 240), 0);
  EXPECT_AT(s, "save", 12, 26, "Vuoi salvare i dati  (S / N) ? ");
}

TEST(CalibrationSession, OnTheRealClockAStepLastsItsTiming) {
  // 8 steps of 1/32 second in real time; lenient bounds, the machine may be busy.
  Session s;
  EXPECT_EQ(s.run("S 2 " + repeat("-", 192) + "T", "--clock=real"), 3);
  const double first = s.timeOf("port 11"), last = s.timeOf("port 3", 8);
  ASSERT_GT(first, 0.9);  // after the real blank second
  EXPECT_NEAR((last - first) / 7.5, 0.03125, 0.03125 * 0.2);
  EXPECT_EQ(s.count("port 11"), 8);
}

TEST(CalibrationSession, AHalfStepCounterClockwiseTestMakes400Steps) {
  Session s;
  s.run("S 2 A V T <snap test>");
  const auto bytes = s.portBytes();
  ASSERT_EQ(bytes.size(), 802u);
  EXPECT_EQ(bytes[1], 13);
  EXPECT_EQ(bytes[2], 5);
  EXPECT_AT(s, "test", 16, 26, "CON FUNZIONAMENTO A MEZZO PASSO");
  EXPECT_AT(s, "test", 18, 27, "E ROTAZIONE IN SENSO ANTIORARIO");
  auto png = s.png("test");
  EXPECT_EQ(png.colour(521, 240), 15);  // the white radius-1 circle inside the ring
  EXPECT_EQ(png.colour(524, 240), 13);
}

TEST(CalibrationSession, StepCountFloorAndDelayCycle) {
  Session s;
  s.run("S 2 " + repeat("-", 192) +
        "<snap eight> - - <snap still> R R R R <snap r4> R <snap r5> R <snap r6> R R R R <snap r10>");
  EXPECT_AT(s, "eight", 12, 32, " 8 ");
  EXPECT_AT(s, "still", 12, 32, " 8 ");
  EXPECT_AT(s, "r4", 7, 52, " 1.953125E-03 ");
  EXPECT_AT(s, "r5", 7, 52, " 1 ");
  EXPECT_AT(s, "r6", 7, 52, " .5 ");
  EXPECT_AT(s, "r10", 7, 52, " .03125 ");
}

TEST(CalibrationSession, F5RestoresTheDefaults) {
  Session s;
  s.run("S 2 A V R + <snap changed> <F5> <snap defaults>");
  EXPECT_AT(s, "changed", 5, 52, "1/2 passo  ");
  EXPECT_AT(s, "changed", 12, 32, " 201 ");
  EXPECT_AT(s, "defaults", 5, 52, "1 passo    ");
  EXPECT_AT(s, "defaults", 6, 52, "orario     ");
  EXPECT_AT(s, "defaults", 7, 52, " .03125 ");
  EXPECT_AT(s, "defaults", 12, 32, " 200 ");
}

TEST(CalibrationSession, AKeyTypedDuringTheTestIsReadByTheQuestion) {
  Session s;
  s.run("S 2 + T <wait 2> N <snap back>");
  EXPECT_AT(s, "back", 12, 32, " 201 ");  // the tested values, not the defaults
  EXPECT_GT(s.timeOf("key N"), s.timeOf("port 11"));
  EXPECT_LT(s.timeOf("key N"), s.timeOf("port 0", 2));  // pressed during the move
  EXPECT_EQ(s.count("port 11"), 201);                   // the whole revolution was made
}

TEST(CalibrationSession, HelpPagesRestartWithF1AndKeepF5AndF10) {
  Session s;
  s.run("S 2 <F1> <snap p1> x <snap p2> <F1> <snap again> x <F5> <snap defaults>");
  EXPECT_AT(s, "p1", 1, 1, "La taratura del motore risulta necessari");
  EXPECT_AT(s, "p1", 23, 1, "            Pagina 1/2. ");
  // The second page is shown on 43 rows so that all 34 lines can be read.
  const auto p2 = s.rows("p2");
  ASSERT_EQ(p2.size(), 43u);
  EXPECT_EQ(p2[0].substr(0, 25), "         ESC ->> Torna al");
  EXPECT_EQ(p2[33].substr(0, 29), "            F1 = PER RIVEDERE");
  EXPECT_EQ(s.rows("again"), s.rows("p1"));
  EXPECT_AT(s, "defaults", 2, 22, "PROCEDURA PER LA TARATURA DEL MOTORE");
  Session exit;
  EXPECT_EQ(exit.run("S 2 <F1> x <F10> <snap closing> x"), 0);
  EXPECT_AT(exit, "closing", 8, 37, "TALVERNO");
}

}  // namespace
}  // namespace talverno::testing
