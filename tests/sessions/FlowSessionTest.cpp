// SPDX-License-Identifier: GPL-2.0-or-later
// The program run headless: start-up, menus, exit, error and end screens.
#include <gtest/gtest.h>

#include <chrono>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// The keys walk one full loop: S opens the menu, 1 the notice, x leaves the notice, Esc restarts
// at the intro and F10 brings the closing title. Screens are checked afterwards from the named
// snapshots, so the checks need not follow the order of the run.
TEST(FlowSession, IntroMenuNoticeRestartAndClosingTitle) {
  Session s;
  const auto start = std::chrono::steady_clock::now();
  const int status = s.run("<snap intro> S <snap menu> 1 <snap notice> x <Esc> <snap again> <F10> <snap closing>");
  const double realSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(status, 0);
  EXPECT_AT(s, "intro", 19, 21, "Vuoi configurare il sistema (S / N) ? ");
  EXPECT_AT(s, "intro", 3, 19, "PROGRAMMA TALVERNO VER 2.0");
  // The intro's own text names drive C:; the row under it names the real folder.
  EXPECT_AT(s, "intro", 8, 2, "una cartella TALVERNO nel drive C: e un file di configurazione denominato ");
  const std::string home = s.home().string();  // 35 columns for it, its end after "..." when longer
  // Three dots and the last 32 characters fill the 35 columns: a path of 40 characters loses its
  // first 8.
  EXPECT_AT(s, "intro", 21, 2,
            "La cartella TALVERNO, su questo computer : " +
                (home.size() <= 35 ? home : "..." + home.substr(home.size() - 32)));
  EXPECT_EQ(s.row("menu", 4), "      MOTORE UNIPOLARE            MOTORE BIPOLARE             RIDUTTORE         ");
  EXPECT_AT(s, "menu", 15, 33, "Seleziona 1 - 3 ");
  EXPECT_AT(s, "menu", 23, 1, "   ESC = Precedente  ");
  EXPECT_AT(s, "notice", 1, 34, "ATTENZIONE !");
  // The whole text screen is compared, so a leftover of the menu or the notice after the restart
  // would fail here.
  EXPECT_EQ(s.rows("again"), s.rows("intro"));
  // The restart counts one blank second again before the intro.
  EXPECT_GE(s.timeOf("snap again") - s.timeOf("key Esc"), 1.0);
  EXPECT_LT(s.timeOf("snap again") - s.timeOf("key Esc"), 1.1);
  EXPECT_GE(s.timeOf("snap intro"), 1.0);
  EXPECT_AT(s, "closing", 8, 21, "                TALVERNO               ");
  // Ten seconds of closing title, then the end.
  EXPECT_NEAR(s.timeOf("exit 0") - s.timeOf("snap closing"), 10.0, 0.01);
  // The logged times add up to at least 12 seconds: one before each intro and ten of closing
  // title. Finishing in under 5 real seconds shows that these waits do not pass in real time.
  EXPECT_LT(realSeconds, 5.0);
  auto closing = s.png("closing");
  // Text cells are 8 pixels wide and 16 high and counted from 1, so column 21 of row 7 starts at
  // (160, 96). The extra 2 puts the sample at (162, 98), inside the cell.
  EXPECT_EQ(closing.colour(20 * 8 + 2, 6 * 16 + 2), 15);  // the white band of row 7
  EXPECT_EQ(closing.colour(20 * 8 + 2, 12 * 16 + 2), 0);  // row 13 stays black
}

// None of these four keys is a choice of the menu, and the text must stay the same to the last
// row.
TEST(FlowSession, TheMenuIgnoresOtherKeys) {
  Session s;
  s.run("S <snap menu> x 9 <Space> <Up> <snap still>");
  EXPECT_EQ(s.rows("menu"), s.rows("still"));
}

TEST(FlowSession, F10EndsTheProgramFromTheIntroAndTheNotice) {
  for (const char* script : {"<F10> <snap closing> x", "S 1 <F10> <snap closing> x"}) {
    Session s;
    EXPECT_EQ(s.run(script), 0) << script;
    EXPECT_AT(s, "closing", 12, 21, "   CONTROLLO NUMERICO COMPUTERIZZATO   ");
    EXPECT_LT(s.timeOf("exit 0") - s.timeOf("snap closing"), 0.01);  // a key ends the title early
  }
}

// The script leaves the program waiting at the menu. The "end" snapshot is not asked for in the
// script: it is taken when the keys run out, and shows where the session stopped.
TEST(FlowSession, ARunOutScriptEndsWithStatus3AndTheEndSnapshot) {
  Session s;
  EXPECT_EQ(s.run("S"), 3);
  EXPECT_AT(s, "end", 15, 33, "Seleziona 1 - 3");
  EXPECT_EQ(s.log().back().event, "exit 3");
}

TEST(FlowSession, AMissingFileShowsTheErrorScreenThenTheListing) {
  Session s;
  s.run("N nessuno <Enter> S <snap error> x <snap listing>");
  EXPECT_AT(s, "error", 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE ");
  EXPECT_AT(s, "listing", 1, 1, "           FILE DI CONFIGURAZIONE PRESENTI NELLA DIRECTORY DI LAVORO");
}

// The keys x, Space and P must leave the screen as it is. The lower-case r then has to work like R
// and lead back to positioning.
TEST(FlowSession, TheEndScreenTakesOnlyRAndEscAndF10) {
  Session s;
  s.run(routes::toPositioning() +
        "<Space> M 100 <Enter> 4 <Enter> 20 <Enter> N <F2> <snap endscreen> x <Space> P <snap still> r <snap pos>");
  EXPECT_EQ(s.row("endscreen", 11), "**                              TERMINE PROGRAMMA !                           **");
  EXPECT_EQ(s.rows("endscreen"), s.rows("still"));
  EXPECT_AT(s, "pos", 1, 1, "      Angolo al centro");
}

TEST(FlowSession, BadOptionsExitWith2) {
  Session s;
  EXPECT_EQ(s.run("", "--bogus"), 2);
  EXPECT_NE(s.stderrText().find("unknown option"), std::string::npos);
  EXPECT_EQ(s.run("", "--port=nonsense"), 2);
  EXPECT_EQ(s.run("", "--port"), 2);
  EXPECT_NE(s.stderrText().find("talverno: option '--port' needs a value."), std::string::npos);
  // The bare "--" ends the options, so the word after it is a plain argument, which the program
  // does not take.
  EXPECT_EQ(s.run("", "-- stray"), 2);
  EXPECT_NE(s.stderrText().find("unexpected argument 'stray'"), std::string::npos);
  EXPECT_EQ(s.run("", "--job-sheet="), 2);  // not a start of the program
  EXPECT_NE(s.stderrText().find("--job-sheet needs the name of a job"), std::string::npos) << s.stderrText();
  // An empty log after these runs means that each command line was refused before a first event
  // could be written.
  EXPECT_TRUE(s.log().empty());
}

TEST(FlowSession, OptionsAreReadTheGnuWay) {
  Session s;
  // A value as the next word, a shortened option name, and "--" ending the options.
  EXPECT_EQ(s.run("<F10> x", "--port sim --div=nearest --"), 0);
  EXPECT_EQ(s.log().back().event, "exit 0");
  const std::string version = commandOutput("'" TALVERNO_BINARY "' -V");
  // Searching backwards from position 0 can match at the very start only, so this is a test for a
  // prefix; whatever follows the version is left open.
  EXPECT_EQ(version.rfind("talverno 2.0", 0), 0u) << version;
  EXPECT_EQ(s.run("", "-h"), 0);
}

}  // namespace
}  // namespace talverno::testing

namespace talverno::testing {
namespace {

TEST(FlowSession, ThePortTestWalksTheFourLinesThenTurnsEachWay) {
  // Error output is merged into the text and the shell adds the exit status as a last line, so one
  // ordered search covers messages and status alike.
  const std::string out = commandOutput("'" TALVERNO_BINARY "' --port-test=sim 2>&1; echo status $?");
  std::size_t at = 0;
  for (const char* line :
       {"Line 1 of 4: enable (data bit 0, pin 2)",
        "inputs: ack (pin 10) 1  busy (pin 11) 1  paper-out (pin 12) 1  select (pin 13) 1  error (pin 15) 1",
        "Line 2 of 4: direction (data bit 1, pin 3)", "Line 3 of 4: half step (data bit 2, pin 4)",
        "Line 4 of 4: step clock (data bit 3, pin 5)", "Output d4 (data bit 4, pin 6)", "Output d7 (data bit 7, pin 9)",
        "200 full steps clockwise", "200 full steps counter-clockwise", "The simulated motor is back at 0 half steps",
        "status 0"}) {
    // Each search starts where the one before it matched, so a line that is present but too early
    // counts as missing. After a miss the position is npos and the later lines fail too: the first
    // failure reported is the one to look at.
    at = out.find(line, at);
    EXPECT_NE(at, std::string::npos) << line << " in\n" << out;
  }
}

}  // namespace
}  // namespace talverno::testing
