// SPDX-License-Identifier: GPL-2.0-or-later
// The reducer set-up: known ratios, gear trains, the table and the helps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// Plays scripted keystrokes through the reducer set-up and compares the screens, pixels, logged
// events and saved files they leave. A <snap name> in a script keeps the screen under that name,
// and the checks look it up once the script has ended, so both must use the same name. A ratio is
// either typed directly or worked out from tooth counts, and both ways meet at the same accept
// question and the same save keys. The helper here then returns the last line of the saved file,
// where the ratio is expected, without its line end.
std::string savedRatioLine(const Session& s, const std::string& name) {
  std::stringstream ss;
  ss << std::ifstream(s.home() / name, std::ios::binary).rdbuf();
  const std::string t = ss.str();
  // The file is taken to end in CR LF. Searching from three characters before the end skips that
  // final pair and finds the one that closes the line before. The 4 taken off the length below is
  // both pairs, two characters each.
  const std::size_t last = t.rfind("\r\n", t.size() - 3);
  return t.substr(last + 2, t.size() - last - 4);
}

TEST(ReducerSession, AThreeAxisTrainGivesSixToOne) {
  Session s;
  // Three axes need four counts: the motor's wheel, the driven and driving wheels of axis 2, and
  // the output wheel. The ratio is the product of the driven/driving pairs, 20/10 times 45/15, so
  // 2 times 3 gives 6.
  s.run(
      "S 3 <snap question> N <snap type> 1 <snap axes> 3 <Enter> 10 <Enter> 20 <Enter> 15 <Enter> <snap entry> 45 "
      "<Enter> "
      "<snap table> S <snap save> S S t <Enter> S");
  EXPECT_AT(s, "question", 5, 20, "Conosci il rapporto di riduzione (S / N) ?");
  EXPECT_AT(s, "question", 1, 22, "PROCEDURA PER LA TARATURA DEL RIDUTTORE");
  EXPECT_AT(s, "question", 2, 1, "    ------------------------------------------------------------------------    ");
  EXPECT_AT(s, "type", 15, 16, "               Scegli 1 - 2");
  EXPECT_AT(s, "axes", 10, 20, "Quanti assi ha il riduttore ? ");
  EXPECT_AT(s, "entry", 3, 1, "     Asse n° 1");
  EXPECT_AT(s, "entry", 4, 1, "        N° denti della ruota Motrice ? 10");
  EXPECT_AT(s, "entry", 6, 1, "     Asse n° 2");
  EXPECT_AT(s, "entry", 7, 1, "        N° denti della ruota Condotta ? 20");
  EXPECT_AT(s, "entry", 8, 1, "        N° denti della ruota Conduttrice ? 15");
  EXPECT_AT(s, "entry", 10, 1, "      Asse n°  3 ");
  EXPECT_AT(s, "table", 4, 1, "_______________COMPOSIZIONE RIDUTTORE AD INGRANAGGI O A CINGHIA_________________");
  EXPECT_AT(s, "table", 9, 1, "              Motrice                    10                      1   ");
  EXPECT_AT(s, "table", 11, 1, "            Condotta                     20                      2   ");
  EXPECT_AT(s, "table", 12, 1, "            Conduttrice                  15                      2   ");
  EXPECT_AT(s, "table", 14, 1, "      Ruota condotta--> Out              45                      3   ");
  EXPECT_AT(s, "table", 18, 18, "Il rapporto di riduzione totale è di 6 a 1");
  EXPECT_AT(s, "table", 20, 27, "Accetti i parametri ? (S / N)");
  EXPECT_AT(s, "table", 23, 1, "    F1 = HELP                 ESC = Riseleziona                 F10 = EXIT ");
  EXPECT_AT(s, "save", 12, 26, "Vuoi salvare i dati  (S / N) ? ");
  // The whole line is compared here, quotes and commas included, so a change in the saved format
  // fails this test first.
  EXPECT_EQ(savedRatioLine(s, "t.tav"), "\"-------------- Rapporto di \",\"riduzione \",6");
}

TEST(ReducerSession, KnownRatiosAndTheirRefusals) {
  // A positive entry is a reduction and is stored as typed. A negative one is a multiplication,
  // stored as its reciprocal: -2 shows 1 a 2 and stores .5, -1.5 stores 1/1.5 to fifteen digits.
  // The entry just under 1 is accepted but stored as a multiplication.
  struct Case {
    const char* typed;
    const char* line;  // row 17 from its column, or "" for none
    int column;
    const char* stored;
  } cases[] = {
      {"2", "Il rapporto di riduzione totale è di 2 a 1", 20, "\"riduzione \",2"},
      {"2.5", "Il rapporto di riduzione totale è di 2.5 a 1", 20, "\"riduzione \",2.5"},
      {"1", "Il rapporto di riduzione totale è di 1 a 1", 20, "\"riduzione \",1"},
      {"-2", "Il rapporto di moltiplicazione totale è di 1 a 2 ", 17, "\"moltiplicazione \",.5"},
      {"-1.5", "Il rapporto di moltiplicazione totale è di 1 a 1.5 ", 17, "\"moltiplicazione \",.666666666666667"},
      {"0.99999999995", "", 0, "\"moltiplicazione \",.99999999995"},
      // The line is printed over a longer typed entry and clears its tail.
      {"2.0000000000000", "Il rapporto di riduzione totale è di 2 a 1                   ", 20, "\"riduzione \",2"},
  };
  for (const auto& c : cases) {
    Session s;
    // The snapshot comes before the first S that accepts the ratio; the keys after it save the
    // result as r.tav.
    s.run(std::string("S 3 S ") + c.typed + " <Enter> <snap line> S S S r <Enter> S");
    if (*c.line) {
      EXPECT_AT(s, "line", 17, c.column, c.line);
      EXPECT_AT(s, "line", 23, 1, "  ESC = Riconfigura       S = Confermi       N = Riseleziona       F10 = EXIT ");
    } else {
      // The entry just under 1 prints no ratio line, and its key line in row 23 must be blank
      // across all 80 columns, though the accept question still appears.
      EXPECT_EQ(s.row("line", 23), std::string(80, ' ')) << c.typed;
    }
    EXPECT_AT(s, "line", 20, 27, "Accetti i parametri ? (S / N)");
    EXPECT_NE(savedRatioLine(s, "r.tav").find(c.stored), std::string::npos) << c.typed;
  }
  // Together with the accepted cases these mark the limits: 0.5 and 0 are too small for a
  // reduction, and a negative entry must go beyond -1, as -1.5 does.
  for (const char* refused : {"-1", "0", "0.5", "-0.5", ""}) {
    Session s;
    s.run(std::string("S 3 S ") + refused + " <Enter> <snap refused>");
    EXPECT_AT(s, "refused", 19, 21, "ATTENZIONE NESSUNA RIDUZIONE POSSIBILE");
  }
}

TEST(ReducerSession, FunctionKeysFollowTheirPaths) {
  Session s;
  // N on the confirmation: F1 does nothing on the repeated entry.
  s.run("S 3 S 2 <Enter> N <F1> <snap entry>");
  // The log is checked because the screen alone would not tell an ignored F1 from a help opened
  // and left again.
  EXPECT_EQ(s.count("trap F1"), 0);
  EXPECT_AT(s, "entry", 17, 29, "Quale è il rapporto ? ");
  Session h;
  // Esc from the reducer type: F1 on the ratio question opens the parallel-axes
  // help, which ends at the reducer type.
  h.run("S 3 N <Esc> <F1> <snap help> x x <snap after>");
  EXPECT_AT(h, "help", 1, 1, "                      RIDUTTORE AD ASSI PARALLELI");
  EXPECT_AT(h, "after", 7, 20, "     Che tipo di riduttore utilizzi ?");
  Session t;
  t.run("S 3 N <F1> x x <snap type>");  // from the reducer type it ends there
  EXPECT_AT(t, "type", 7, 20, "     Che tipo di riduttore utilizzi ?");
  Session n;
  // The first x turns to page 2, where F1 goes back to page 1. That is why two more keys are
  // needed to leave the help, and why both snapshots must match row for row.
  n.run("S 3 <F1> <snap notes> x <F1> <snap again> x x <snap question>");
  EXPECT_AT(n, "notes", 1, 1, "                         NOTE SUL RAPPORTO DI RIDUZIONE");
  EXPECT_EQ(n.rows("again"), n.rows("notes"));
  EXPECT_AT(n, "question", 5, 20, "Conosci il rapporto di riduzione (S / N) ?");
}

TEST(ReducerSession, TheEpicyclicNoticeLastsThreeSeconds) {
  Session s;
  // The wait outlasts the three seconds, so F10 reaches the reducer type and not the notice.
  s.run("S 3 N 2 <snap notice> <wait 3.5> <F10> <snap closing> x");
  EXPECT_AT(s, "notice", 15, 7, " Lo devo ancora programmare, l'unica opzione disponibile è la 1");
  EXPECT_EQ(s.count("trap F10"), 1);  // F10 works again on the reducer type
}

TEST(ReducerSession, AnAxisCountBelowTwoIsRefused) {
  Session s;
  // Both 1 and -3 are refused. After the first, x is no answer to the S / N question and S asks
  // for the count again; after the second, N goes back to the ratio question.
  s.run("S 3 N 1 1 <Enter> <snap refused> x S <snap axes> -3 <Enter> N <snap question>");
  EXPECT_AT(s, "refused", 8, 19, "ATTENZIONE NON E'POSSIBILE NESSUNA RIDUZIONE ");
  EXPECT_AT(s, "refused", 10, 1, std::string(31, ' ') + "RIFARE (S / N) ?" + std::string(18, ' '));
  EXPECT_AT(s, "axes", 10, 20, "Quanti assi ha il riduttore ? ");
  EXPECT_AT(s, "question", 5, 20, "Conosci il rapporto");
  // The expected total matches the two refused counts.
  EXPECT_EQ(s.count("beep"), 2);
}

TEST(ReducerSession, FourAxesScrollOutTheMotorRow) {
  Session s;
  // The ratio is 30/10 times 40/10 times 50/10, so 3 times 4 times 5 gives 60.
  s.run("S 3 N 1 4 <Enter> 10 <Enter> 30 <Enter> 10 <Enter> 40 <Enter> 10 <Enter> 50 <Enter> <snap table>");
  EXPECT_EQ(s.rows("table").size(), 25u);
  // The output wheel stands on row 11 for two axes and 14 for three, so four would put it on 17;
  // it is expected on 16 because the table has scrolled.
  EXPECT_AT(s, "table", 16, 1, "      Ruota condotta--> Out              50                      4   ");
  // The search is case-sensitive, so the Conduttrice rows, which remain, do not match.
  for (int r = 8; r <= 17; ++r) EXPECT_EQ(s.row("table", r).find("Motrice"), std::string::npos);
  EXPECT_AT(s, "table", 18, 18, "Il rapporto di riduzione totale è di 60 a 1");
}

TEST(ReducerSession, FiveAxesUse43Rows) {
  Session s;
  // Only the first pair changes the speed: 20.5/10 is 2.05 and the other three pairs are 1. A
  // ratio taken from the rounded count would show 2.
  s.run(
      "S 3 N 1 5 <Enter> 10 <Enter> 20.5 <Enter> 10 <Enter> 10 <Enter> 10 <Enter> 10 <Enter> 10 <Enter> 10 <Enter> "
      "<snap table>");
  // Stops the test at once if the mode is wrong, since the rows read below go past 25. The closing
  // lines stand 18 rows lower than in the 25-row table: 18, 20 and 23 become 36, 38 and 41.
  ASSERT_EQ(s.rows("table").size(), 43u);
  EXPECT_AT(s, "table", 9, 1, "              Motrice                    10                      1");
  EXPECT_AT(s, "table", 11, 1, "            Condotta                     20                      2");  // 20.5 rounded
  EXPECT_AT(s, "table", 36, 18, "Il rapporto di riduzione totale è di 2.05 a 1");  // 20.5 used unrounded
  EXPECT_AT(s, "table", 38, 27, "Accetti i parametri ? (S / N)");
  EXPECT_AT(s, "table", 41, 1, "    F1 = HELP");
}

TEST(ReducerSession, AWideCountGetsThePercentMark) {
  Session s;
  s.run("S 3 N 1 2 <Enter> 12 <Enter> 1000 <Enter> <snap table>");
  // Four digits overflow the column, so the mark is put in front and the axis number moves to the
  // right.
  EXPECT_AT(s, "table", 11, 1, "      Ruota condotta--> Out             %1000                      2    ");
  EXPECT_AT(s, "table", 18, 18, "Il rapporto di riduzione totale è di 83.3333333333333 a 1");
}

TEST(ReducerSession, TheParallelAxesHelpDrawsTheTrain) {
  Session s;
  s.run("S 3 N 1 3 <Enter> 10 <Enter> 20 <Enter> 15 <Enter> 45 <Enter> <F1> <snap help> x <snap page2> x <snap table>");
  auto png = s.png("help");
  // The coordinates below hold only for a picture of this height.
  ASSERT_EQ(png.height, 480);
  // The five rectangles: corners and a point of each side.
  const int boxes[5][4] = {
      {175, 200, 200, 225}, {50, 175, 150, 250}, {175, 228, 200, 288}, {200, 250, 225, 266}, {202, 268, 230, 348}};
  // Each box is left, top, right, bottom. The third check takes the middle of the left side, so
  // two lone corner pixels are not enough.
  for (const auto& b : boxes) {
    EXPECT_EQ(png.colour(b[0], b[1]), 15) << b[0] << "," << b[1];
    EXPECT_EQ(png.colour(b[2], b[3]), 15) << b[2] << "," << b[3];
    EXPECT_EQ(png.colour(b[0], (b[1] + b[3]) / 2), 15);
  }
  // The three dashed centre lines, pattern 0xFF00 from their left ends.
  const int lines[3][3] = {{20, 375, 213}, {165, 375, 258}, {195, 375, 308}};
  // The pattern is eight pixels lit and eight dark, so offsets 0 and 7 are the ends of the first
  // dash and 16 starts the second.
  for (const auto& l : lines) {
    EXPECT_EQ(png.colour(l[0], l[2]), 15);
    EXPECT_EQ(png.colour(l[0] + 7, l[2]), 15);
    EXPECT_EQ(png.colour(l[0] + 16, l[2]), 15);
  }
  EXPECT_EQ(png.colour(300, 213), 0);  // a gap of the first line: 280 + 8 .. 296 + 8
  // Counted from the line's start at 20, x = 300 is 280 pixels on, 8 into a 16-pixel period, and x
  // = 288 is 268 on, 12 into it; both are dark.
  EXPECT_EQ(png.colour(300 - 12, 213), 0);
  EXPECT_AT(s, "help", 13, 11, "Motore");
  EXPECT_AT(s, "help", 12, 22, "Motrice");
  EXPECT_AT(s, "help", 25, 1, "            Pagina 1/2. Premere un tasto per la pagina successiva");
  EXPECT_AT(s, "page2", 7, 1, " smette il moto all'uscita del riduttore.");
  EXPECT_AT(s, "table", 18, 18, "Il rapporto di riduzione totale è di 6 a 1");
  EXPECT_AT(s, "table", 20, 27, "Accetti i parametri ? (S / N)");
}

TEST(ReducerSession, AHelpDuringTheCountsResumesTheEntry) {
  Session s;
  // F1 pressed after 20 waits for Enter to end the entry. The help then discards that 20, so it is
  // typed again, while the 10 already entered is kept.
  s.run(
      "S 3 N 1 3 <Enter> 10 <Enter> 20 <F1> <Enter> x x <snap resumed> 20 <Enter> 15 <Enter> 45 <Enter> <snap table>");
  EXPECT_AT(s, "resumed", 4, 1, "        N° denti della ruota Motrice ? 10");
  EXPECT_AT(s, "resumed", 7, 1, "        N° denti della ruota Condotta ? ");
  EXPECT_AT(s, "table", 18, 18, "Il rapporto di riduzione totale è di 6 a 1");
}

}  // namespace
}  // namespace talverno::testing
