// SPDX-License-Identifier: GPL-2.0-or-later
// NAME.ini beside NAME.tav: what it reads, refuses, keeps and writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/MachineSettings.hpp"

namespace talverno {
namespace {

namespace fs = std::filesystem;

// Runs the parser, the writer and the companion-path lookup of the machine settings on literal
// texts and on a scratch directory. parseSettings takes the text, a file name to quote in messages
// and a SettingsNotes that collects refusals and unknown keys, and it returns the values it
// accepted. The directory tests pass a .tav path to readSettings and writeSettings and look at the
// .ini beside it. Refusal counts are compared exactly, so each parse starts with fresh notes. The
// expected messages are the Italian ones the parser produces.
TEST(MachineSettings, ReadsKeysCommentsAndBlanks) {
  SettingsNotes notes;
  // The text mixes the layouts a hand-edited file may have: leading blanks, an equals sign with
  // and without blanks round it, and one line ending in CR LF. Were the CR kept, the approach
  // value would be "cw" plus a stray byte and would not match.
  const MachineSettings s = parseSettings(
      "# a comment\n\n  backlash_degrees = 0.25\napproach=cw\r\nramp_start_seconds = 0.0625\nramp_steps = 40\n",
      "m.ini", notes);
  EXPECT_DOUBLE_EQ(s.backlashDegrees, 0.25);
  EXPECT_EQ(s.approach, ApproachSide::Clockwise);
  EXPECT_DOUBLE_EQ(s.rampStartSeconds, 0.0625);
  EXPECT_EQ(s.rampSteps, 40);
  EXPECT_TRUE(notes.refused.empty());
  EXPECT_TRUE(notes.unknownKeys.empty());
}

TEST(MachineSettings, ABadValueIsRefusedWithItsLineAndTheRestStillRead) {
  struct Case {
    const char* line;
    const char* key;
  } cases[] = {
      {"backlash_degrees = -1", "backlash_degrees"},
      {"backlash_degrees = 0,1", "backlash_degrees"},
      {"backlash_degrees = nan", "backlash_degrees"},
      {"approach = left", "approach"},
      {"ramp_start_seconds = 1e9", "ramp_start_seconds"},
      {"ramp_steps = 2.5", "ramp_steps"},
      {"ramp_steps =", "ramp_steps"},
  };
  for (const auto& c : cases) {
    SettingsNotes notes;
    // The bad line stands second, between a good approach and a good ramp_steps, so one parse
    // shows both that values read earlier survive and that reading goes on afterwards.
    const MachineSettings s =
        parseSettings(std::string("approach = cw\n") + c.line + "\nramp_steps = 7\n", "m.ini", notes);
    ASSERT_EQ(notes.refused.size(), 1u) << c.line;
    // rfind with position 0 matches only at the start of the string, so this is a prefix test. The
    // reason that follows the key is left free.
    EXPECT_EQ(notes.refused[0].rfind(std::string("m.ini riga 2: ") + c.key, 0), 0u) << notes.refused[0];
    // A neighbour is checked only when the case is not about that same key, since then two lines
    // of the text would compete for it.
    if (std::string(c.key) != "approach") {
      EXPECT_EQ(s.approach, ApproachSide::Clockwise) << c.line;
    }
    if (std::string(c.key) != "ramp_steps") {
      EXPECT_EQ(s.rampSteps, 7) << c.line;
    }
    if (std::string(c.key) == "backlash_degrees") {
      // Zero is the default, so this alone could not tell "0,1" refused from "0,1" read as far as
      // the comma. The refusal count above makes the difference.
      EXPECT_EQ(s.backlashDegrees, 0) << c.line;
    }
  }
}

TEST(MachineSettings, TheBoardsOtherLines) {
  SettingsNotes notes;
  const MachineSettings s = parseSettings(
      "index_input = ack\nindex_active = low\nindex_tolerance_degrees = 0.5\ntrigger_input = gpio:17\n"
      "done_output = d4\ndone_pulse_seconds = 0.25\nclamp_output = gpio:5\nclamp_settle_seconds = 1\n",
      "m.ini", notes);
  EXPECT_TRUE(notes.refused.empty());
  EXPECT_EQ(s.indexInput, "ack");
  EXPECT_FALSE(s.indexActiveHigh);
  // Exact comparison is fine for these doubles: 0.5, 0.25 and 1 have exact binary forms.
  EXPECT_EQ(s.indexToleranceDegrees, 0.5);
  EXPECT_EQ(s.triggerInput, "gpio:17");
  EXPECT_EQ(s.doneOutput, "d4");
  EXPECT_EQ(s.donePulseSeconds, 0.25);
  EXPECT_EQ(s.clampOutput, "gpio:5");
  EXPECT_EQ(s.clampSettleSeconds, 1);
  // Written back as read, and read back the same.
  SettingsNotes again;
  // The round trip is compared as text: write s, parse that, write again. A key that the writer
  // left out both times would pass here, which is why the fields are checked one by one above.
  EXPECT_EQ(settingsText(parseSettings(settingsText(s), "m.ini", again)), settingsText(s));
  EXPECT_TRUE(again.refused.empty());
  EXPECT_TRUE(MachineSettings{}.allDefault());
  EXPECT_FALSE(s.allDefault());

  struct Case {
    const char* text;  // the refused line is the last
    const char* why;
  } cases[] = {
      {"index_input = d4", "ack, busy, paper-out, select, error o gpio:N"},  // an output as an input
      {"done_output = busy", "d4-d7 o gpio:N"},                              // an input as an output
      {"clamp_output = d1", "d0-d3 comandano la scheda"},                    // a line of the board
      {"index_input = ack\ntrigger_input = ack", "linea gia' usata da index_input"},
      {"done_output = gpio:3\nclamp_output = gpio:3", "linea gia' usata da done_output"},
      {"trigger_input = gpio:x", "ack, busy"},
      {"index_active = maybe", "high o low"},
      {"done_pulse_seconds = 100", "0-60 s"},
  };
  for (const Case& c : cases) {
    // The parsed settings are dropped, as only the notes matter here. In the two-line cases the
    // first line must be accepted: "index_input = ack" takes the line, and the one refusal then
    // belongs to trigger_input.
    SettingsNotes n;
    parseSettings(c.text, "m.ini", n);
    ASSERT_EQ(n.refused.size(), 1u) << c.text;
    EXPECT_NE(n.refused[0].find(c.why), std::string::npos) << n.refused[0];
    // The line number is left out of the prefix because the refused line is the first in some
    // cases and the second in others.
    EXPECT_EQ(n.refused[0].rfind("m.ini riga ", 0), 0u) << n.refused[0];
  }
}

// Gives each test an empty directory and removes it with its contents afterwards. The process id
// in the name keeps test programs running at the same time apart.
class SettingsDir : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dir); }
  void TearDown() override { fs::remove_all(dir); }
  // A file that cannot be opened yields an empty string, not an error, so a missing file shows up
  // as a mismatch in the comparison.
  std::string read(const char* name) const {
    std::stringstream ss;
    ss << std::ifstream(dir / name).rdbuf();
    return ss.str();
  }
  fs::path dir = fs::temp_directory_path() / ("talverno-ini-" + std::to_string(getpid()));
};

TEST_F(SettingsDir, RoundTripsKeepsUnknownKeysAndWritesOnlyWhatDiffers) {
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before readSettings opens it.
  std::ofstream(dir / "m.ini") << "# old\nbacklash_degrees = 0.1\nfuture_key = 3\n";
  SettingsNotes notes;
  MachineSettings s = readSettings(dir / "m.tav", notes);
  ASSERT_EQ(notes.unknownKeys, std::vector<std::string>{"future_key"});
  s.rampSteps = 20;
  writeSettings(dir / "m.tav", s);
  // The old comment is gone, a fixed header heads the file, only the two values that differ from
  // the defaults are written, and the unknown line comes last.
  EXPECT_EQ(
      read("m.ini"),
      "# TALVERNO machine settings for the configuration of the same name\nbacklash_degrees = 0.1\nramp_steps = 20\n"
      "future_key = 3\n");
  SettingsNotes again;
  const MachineSettings back = readSettings(dir / "m.tav", again);
  EXPECT_DOUBLE_EQ(back.backlashDegrees, 0.1);
  EXPECT_EQ(back.rampSteps, 20);
  // unknownLines holds the line with its value, which is what lets writeSettings put it back,
  // while unknownKeys in the notes holds just the name.
  EXPECT_EQ(back.unknownLines, std::vector<std::string>{"future_key = 3"});
  // Back at the defaults: no file is left to contradict them.
  writeSettings(dir / "m.tav", MachineSettings{});
  EXPECT_FALSE(fs::exists(dir / "m.ini"));
  // An old configuration without a companion: the defaults, no file made.
  SettingsNotes none;
  EXPECT_TRUE(readSettings(dir / "old.tav", none).allDefault());
  EXPECT_FALSE(fs::exists(dir / "old.ini"));
}

}  // namespace
}  // namespace talverno

namespace talverno {
namespace {

// What once went unapplied without a word on the screen: a byte-order mark,
// a key given twice, a key this version does not know.
TEST(MachineSettings, NothingIsSilentlyLeftUnapplied) {
  SettingsNotes bom;
  // The literal is split after the mark because a hex escape runs on as long as hex digits follow:
  // the b, a and c of "backlash" would be swallowed into \xBF.
  const MachineSettings marked = parseSettings(
      "\xEF\xBB\xBF"
      "backlash_degrees = 0.5\n",
      "m.ini", bom);
  EXPECT_DOUBLE_EQ(marked.backlashDegrees, 0.5);
  EXPECT_TRUE(bom.refused.empty());

  SettingsNotes twice;
  const MachineSettings first =
      parseSettings("approach = cw\nramp_steps = x\nramp_steps = 7\napproach = ccw\n", "m.ini", twice);
  EXPECT_EQ(first.approach, ApproachSide::Clockwise);  // the first stands
  EXPECT_EQ(first.rampSteps, 7);                       // a bad value is not taken: the next one is
  ASSERT_EQ(twice.refused.size(), 2u);
  EXPECT_EQ(twice.refused[1], "m.ini riga 4: approach errato (data due volte: vale la prima)");

  SettingsNotes unknown;
  const MachineSettings kept = parseSettings("backlash_degree = 0.5\n", "m.ini", unknown);
  EXPECT_EQ(kept.backlashDegrees, 0);
  ASSERT_EQ(unknown.refused.size(), 1u);
  EXPECT_EQ(unknown.refused[0], "m.ini riga 1: backlash_degree sconosciuta, non usata (conservata)");
  EXPECT_EQ(kept.unknownLines, std::vector<std::string>{"backlash_degree = 0.5"});
}

TEST_F(SettingsDir, TheSettingsAreFoundAsTheConfigurationIsWhateverTheCase) {
  std::ofstream(dir / "M.INI") << "backlash_degrees = 0.25\n";
  SettingsNotes notes;
  // Only M.INI exists on disk. The lookup works from the path it is given and does not need the
  // .tav file itself.
  EXPECT_DOUBLE_EQ(readSettings(dir / "M.TAV", notes).backlashDegrees, 0.25);
  EXPECT_EQ(settingsPath(dir / "M.TAV").filename(), "M.INI");
  // A new one takes the configuration's name.
  EXPECT_EQ(settingsPath(dir / "new.tav").filename(), "new.ini");
}

}  // namespace
}  // namespace talverno
