// SPDX-License-Identifier: GPL-2.0-or-later
// The manual division run.
#include <gtest/gtest.h>

#include <string>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

void putConfig(Session& s, double steps, double ratio) {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", steps, "passo intero", 0.03125, "riduzione ", ratio));
}

// Loads m.tav and starts the manual run with an object, a tool and a distance.
std::string manualRun(const std::string& object, const std::string& tool, const std::string& distance) {
  return "N m <Enter> S x <Space> M " + object + " <Enter> " + tool + " <Enter> " + distance + " <Enter> N ";
}

TEST(ManualSession, FivePositionsOneRefusedThenTheEnd) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> M <snap inputs> 100 <Enter> 4 <Enter> 20 <Enter> <snap question> N <snap start> "
        "<Space> <Up> <Up> <Space> <Up> <Space> <snap refused> <Up> <Space> <Up> <Up> <Space> <Up> <Up> <Space> "
        "<F2> <snap endscreen> R <snap pos>");
  EXPECT_AT(s, "inputs", 6, 15, "tra il motore e il riduttore è uguale a  48 ");
  EXPECT_AT(s, "question", 18, 22, "Vuoi modificare i parametri (S / N) ? ");
  EXPECT_AT(s, "start", 1, 1, "    X Coord         Y Coord       Angolo al centro          N° di passi");
  EXPECT_AT(s, "start", 2, 1, "     20.000           0.000              0.00  0°00'00\"            0   ");
  EXPECT_AT(s, "start", 58, 1, " F1 = HELP     C = Cancella     F2 = Finito     ESC = Menù Config.   F10 = EXIT");
  EXPECT_AT(s, "refused", 40, 35, "ATTENZIONE !!!");
  EXPECT_AT(s, "refused", 42, 30, "INTERFERENZA DIVISIONI !");
  EXPECT_AT(s, "endscreen", 11, 33, "TERMINE PROGRAMMA !");
  EXPECT_AT(s, "pos", 2, 1, "            0.00");
  // Every arrow press made exactly one pulse, each followed by the idle byte.
  int ups = 0;
  for (const auto& e : s.log()) ups += e.event == "key Up";
  const auto bytes = s.portBytes();
  int pulses = 0;
  for (std::size_t i = 0; i + 2 < bytes.size(); ++i)
    if (bytes[i] == 9) {
      ++pulses;
      EXPECT_EQ(bytes[i + 1], 1);
      EXPECT_EQ(bytes[i + 2], 0);
    }
  EXPECT_EQ(pulses, ups);
  EXPECT_EQ(ups, 8);
}

TEST(ManualSession, OneStepEachWayFromTheReference) {
  Session s;
  putConfig(s, 200, 1);
  s.run(manualRun("100", "4", "20") + "<Up> <snap up> <Down> <Down> <snap down>");
  EXPECT_AT(s, "up", 2, 1, "     19.990           0.628              1.80  1°48'00\"            1   ");
  EXPECT_AT(s, "up", 58, 1, " C = Cancella         F2 = Finito          ESC = Menù Config.        F10 = EXIT");
  EXPECT_AT(s, "down", 2, 1, "     19.990          -0.628              1.80  -1°48'00\"          -1   ");
}

TEST(ManualSession, TheAngleFallsBackAtAWholeTurn) {
  Session s;
  putConfig(s, 200, 1);
  s.run(manualRun("100", "4", "20") + repeat("<Up>", 200) + "<snap full> <Up> <snap next>");
  EXPECT_AT(s, "full", 2, 39, " 360.00");
  EXPECT_AT(s, "next", 2, 39, "   1.80  1°48'00\"            1");
  Session fine;
  putConfig(fine, 200, 36);  // 7200 steps a turn: 0.05 degrees a step
  // With fine steps the angle is set to 0 as soon as it reaches 359
  // degrees, before the whole turn; either way.
  fine.run(manualRun("100", "4", "20") + repeat("<Up>", 7180) + "<snap at359> <Up> <snap after>");
  EXPECT_AT(fine, "at359", 2, 39, " 359.00  359°00'00\"       7180");
  EXPECT_AT(fine, "after", 2, 39, "   0.05  0°03'00\"            1");
  Session down;
  putConfig(down, 200, 36);
  down.run(manualRun("100", "4", "20") + repeat("<Down>", 7180) + "<snap at359> <Down> <snap after>");
  EXPECT_AT(down, "at359", 2, 39, " 359.00  -359°00'00\"      %-7180");  // too wide for its field
  EXPECT_AT(down, "after", 2, 39, "   0.05  -0°03'00\"          -1 ");
}

TEST(ManualSession, InterferenceIsTestedAgainstTheLastAcceptedPosition) {
  Session s;
  putConfig(s, 200, 1);
  // 1.8 degrees a step, distance 20, tool 4: 6 steps apart are refused, 7
  // accepted. A refusal shows its message during its pause, when the
  // snapshot after the space is taken.
  s.run(manualRun("100", "4", "20") + "<Space> <snap s1> <Space> <snap s2> " + repeat("<Up>", 6) +
        "<Space> <snap s3> <Up> <Space> <snap s4> " + repeat("<Up>", 6) + "<Space> <snap s5> <Up> <Space> <snap s6>");
  const bool refused[] = {false, true, true, false, true, false};
  for (int i = 0; i < 6; ++i) {
    const std::string snap = "s" + std::to_string(i + 1);
    EXPECT_EQ(s.textLike(snap, 42, 30, "INTERFERENZA DIVISIONI !") == "INTERFERENZA DIVISIONI !", refused[i]) << snap;
  }
  // The repairs: the message rows cleared, the reference text written again.
  EXPECT_EQ(s.row("s4", 42), std::string(80, ' '));
  EXPECT_AT(s, "s4", 30, 45, "Rif. a 0 gradi");
}

TEST(ManualSession, ClearKeepsTheAngleAndRemovesTheRings) {
  Session s;
  putConfig(s, 200, 1);
  s.run(manualRun("100", "4", "20") + "<Space> " + repeat("<Up>", 50) +
        "<F1> <snap nohelp> C <snap cleared> <F1> <snap help> x x <snap back>");
  EXPECT_EQ(s.count("trap F1"), 1);  // dead after the first arrow, alive after C
  EXPECT_AT(s, "cleared", 2, 1, "      0.000          20.000             90.00  90°00'00\"          50   ");
  auto png = s.png("cleared");
  EXPECT_EQ(png.colour(400, 240 - 9), 0);   // the stored ring is gone
  EXPECT_EQ(png.colour(320 + 8, 160), 13);  // the tool circle at 90 degrees
  EXPECT_AT(s, "help", 2, 24, "   GUIDA SUL FUNZIONAMENTO MANUALE");
  EXPECT_AT(s, "back", 2, 1, "      0.000          20.000             90.00  90°00'00\"          50   ");
}

TEST(ManualSession, TheCrosshairFollowsTheObjectInMillimetres) {
  Session s;
  putConfig(s, 200, 1);
  s.run(manualRun("50", "4", "10") + "<snap small>");
  auto small = s.png("small");
  EXPECT_EQ(small.colour(220, 240), 3);  // 100 pixels left of the centre
  EXPECT_EQ(small.colour(219, 240), 0);
  EXPECT_EQ(small.colour(320, 140), 3);  // 100 above
  EXPECT_EQ(small.colour(320, 339), 0);  // the dash pattern ends in a gap 100 below
  Session big;
  putConfig(big, 200, 1);
  big.run(manualRun("170", "4", "10") + "<snap big>");
  auto png = big.png("big");
  // 340 pixels each side: both lines run off the screen, clipped there.
  EXPECT_EQ(png.colour(12, 240), 3);
  EXPECT_EQ(png.colour(636, 240), 3);
  EXPECT_EQ(png.colour(320, 28), 3);
}

}  // namespace
}  // namespace talverno::testing
