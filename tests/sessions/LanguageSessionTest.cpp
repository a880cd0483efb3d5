// SPDX-License-Identifier: GPL-2.0-or-later
// The program in English: chosen from --lang or the environment as gettext
// reads it, the main path run with the English answer letters, and the
// same motor moves and job as in Italian.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;

// The start-up question, row 19, in each language.
const char* kItalianQuestion = "Vuoi configurare il sistema (S / N) ? ";
const char* kEnglishQuestion = "Configure the system (Y / N) ? ";

TEST(Language, ComesFromTheOptionElseTheEnvironmentAsGettextReadsIt) {
  struct Case {
    const char* environment;  // run before the program in its shell
    const char* option;
    bool english;
  };
  const Case cases[] = {
      {"", "", false},  // the tests' own LANGUAGE=C: the program's language
      {"unset LANGUAGE; ", "", false},
      {"LANGUAGE=en ", "", true},
      {"unset LANGUAGE; LANG=C.UTF-8 LANGUAGE=en ", "", true},  // no English locale installed
      {"unset LANGUAGE; LANG=en_GB.UTF-8 ", "", true},
      {"LANGUAGE=de:en ", "", true},  // the first the program has
      {"LANGUAGE=it:en ", "", false},
      {"unset LANGUAGE; LANG=de_DE.UTF-8 ", "", false},  // none it has
      {"unset LANGUAGE; LANG=en_US.UTF-8 LC_MESSAGES=it_IT.UTF-8 ", "", false},
      {"unset LANGUAGE; LANG=it_IT.UTF-8 LC_ALL=en_US.UTF-8 ", "", true},
      {"LANGUAGE=C LANG=en_US.UTF-8 ", "", false},
      {"LANGUAGE=en ", "--lang=it", false},
      {"unset LANGUAGE; LANG=it_IT.UTF-8 ", "--lang=en", true},
  };
  for (const Case& c : cases) {
    Session s;
    // The locale variables of whoever runs the tests are not the case's.
    const std::string environment = std::string("unset LC_ALL LC_MESSAGES LANG; ") + c.environment;
    EXPECT_EQ(s.run("<snap start> <F10> x", c.option, environment), 0) << c.environment << c.option;
    EXPECT_AT(s, "start", 19, 21, c.english ? kEnglishQuestion : kItalianQuestion) << c.environment << c.option;
  }
  Session s;
  EXPECT_EQ(s.run("", "--lang=fr"), 2);
  EXPECT_NE(s.stderrText().find("--lang must be it or en"), std::string::npos) << s.stderrText();
}

// An automatic run of 16 divisions, clockwise, and its sheet.
std::string automaticRun(const std::string& yes, const std::string& clockwise) {
  return "<snap start> N prova <Enter> " + yes +
         " <snap summary> x <snap positioning> <Space> <snap mode> A 100 <Enter> " +
         "6 <Enter> 20 <Enter> 16 <Enter> " + clockwise +
         " <snap modify> N <snap run> <Space> <Space> <Space> <snap points> " + "<Esc> <F10> x";
}

TEST(Language, TheMainPathInEnglishMakesTheItalianMovesAndJob) {
  Session italian, english;
  ASSERT_EQ(italian.run(automaticRun("S", "O")), 0);
  ASSERT_EQ(english.run(automaticRun("Y", "C"), "--lang=en"), 0);
  // The same pulse train: the answers in either language mean the same.
  EXPECT_EQ(english.portBytes(), italian.portBytes());
  EXPECT_GT(english.portBytes().size(), 10u);
  struct Text {
    const char* snap;
    int row, column;
    const char* text;
  };
  const Text texts[] = {
      {"summary", 3, 15, "THE CONFIGURATION FILE HAS BEEN READ"},
      {"summary", 14, 22, "The ratio of reduction is 1 : 1"},
      {"positioning", 1, 1, "      Central angle                                    No. of steps made       "},
      {"positioning", 29, 1, "  F1 = HELP               ESC = Configuration menu                F10 = EXIT"},
      {"mode", 7, 13, "AUTOMATIC OR MANUAL DIVISION (A / M) ? "},
      {"modify", 17, 21, "CLOCKWISE OR ANTICLOCKWISE (C / A) ? "},
      {"modify", 20, 22, "Change the settings (Y / N) ? "},
      {"modify", 23, 1, " ESC = Back to positioning       Y = Reconfigure    N = Go on      F10 = EXIT"},
      {"run", 1, 1, " Point     X Coord   Y Coord      Central angle                 Steps made"},
      {"points", 56, 4, "< Press the space bar"},
  };
  for (const Text& t : texts) EXPECT_AT(english, t.snap, t.row, t.column, t.text) << t.snap;
  // The numbers of the table stand where the Italian ones do.
  for (int row = 2; row <= 4; ++row)
    EXPECT_EQ(english.text("points", row, 1, 80).substr(10), italian.text("points", row, 1, 80).substr(10));

  // The job's sheet in the language asked for.
  fs::path job;
  for (const auto& e : fs::directory_iterator(english.home() / "lavori")) job = e.path();
  ASSERT_FALSE(job.empty());
  commandOutput("TALVERNO_HOME='" + english.home().string() +
                "' '" TALVERNO_BINARY "' --lang=en --job-sheet=" + job.filename().string());
  const std::string text = commandOutput("pdftotext -layout '" + (job / "sheet.pdf").string() + "' -");
  for (const char* expected : {"Configuration: prova.tav, 48 steps a turn, full step", "ended with Esc", "clockwise",
                               "Reducer: ratio 1, 48 steps a workpiece turn", "angle     steps"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
  EXPECT_EQ(text.find("passi"), std::string::npos) << text;
}

}  // namespace
}  // namespace talverno::testing
