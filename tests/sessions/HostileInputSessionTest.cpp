// SPDX-License-Identifier: GPL-2.0-or-later
// What a user may copy, name or type that must neither hang, crash nor be
// reported as a success.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;

// The tests below alter this text by searching for ",.03125" and ",1\r\n", the default timing and
// ratio as written in the file. With other defaults the search finds nothing, and replace() throws
// for a position of npos.
std::string prova(double ratio = 1, double timing = 0.03125) {
  return tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", timing, "riduzione ", ratio);
}

TEST(HostileInput, ANameThatIsNotUtf8IsListedAndLoads) {
  Session s;
  // The byte E9 is é in Latin-1 but not valid UTF-8 before a dot. The script types the name in
  // UTF-8, so the load works only if the program matches the two forms. The dot also ends the hex
  // escape; a hex digit there would be read as part of it.
  s.putFile("perch\xe9.tav", prova());  // Latin-1, from an old disk
  EXPECT_EQ(s.run("N <snap listing> perché <Enter> S <snap summary> x <F10> x"), 0);
  EXPECT_AT(s, "listing", 4, 1, "perché  .tav");
  EXPECT_AT(s, "summary", 3, 15, "IL FILE DI CONFIGURAZIONE E' STATO LETTO CON SUCCESSO");
}

// The text in why does two jobs: it selects how the entry is made and it names the case when a
// check fails. Rewording one in the table means changing the comparisons below as well.
TEST(HostileInput, SpecialFilesAndNonFiniteValuesFailTheLoad) {
  struct Case {
    const char* name;
    std::string why;
  } cases[] = {{"fifo", "a FIFO"},          {"zero", "a link to /dev/zero"}, {"dir", "a directory"},
               {"big", "a ratio of 1D400"}, {"nought", "a timing of 0"},     {"minus", "a timing of -1"}};
  for (const auto& c : cases) {
    Session s;
    s.putFile("prova.tav", prova());
    const fs::path file = s.home() / (std::string(c.name) + ".tav");
    // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero never reaches
    // an end. A loader that simply opens and reads would hang on these two.
    if (c.why == "a FIFO") mkfifo(file.c_str(), 0644);
    if (c.why == "a link to /dev/zero") fs::create_symlink("/dev/zero", file);
    if (c.why == "a directory") fs::create_directory(file);
    std::string bytes = prova();
    // The ratio is the last field, hence the search from the end. The four characters replaced are
    // the comma, the 1 and the line end, which the new text has to bring back. 1D400 is beyond the
    // range of a double, about 1.8e308.
    if (c.why == "a ratio of 1D400") bytes.replace(bytes.rfind(",1\r\n"), 4, ",1D400\r\n");
    if (c.why == "a timing of 0") bytes.replace(bytes.find(",.03125"), 7, ",0");
    if (c.why == "a timing of -1") bytes.replace(bytes.find(",.03125"), 7, ",-1");
    // Only the altered texts are written here; the FIFO, the link and the directory already stand
    // under their names.
    if (c.why.rfind("a ratio", 0) == 0 || c.why.rfind("a timing", 0) == 0)
      s.putFile(std::string(c.name) + ".tav", bytes);
    s.run(std::string("N ") + c.name + " <Enter> S <snap error> x <snap listing>");
    EXPECT_AT(s, "error", 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE ") << c.why;
    EXPECT_AT(s, "listing", 1, 12, "FILE DI CONFIGURAZIONE") << c.why;
  }
}

// 4.9D-324 is the smallest positive double, so the ratio itself is finite and above zero. Its
// inverse would be about 2e323, which overflows to infinity.
TEST(HostileInput, ARatioWhoseInverseIsInfiniteIsARuntimeFailure) {
  Session s;
  std::string bytes = prova();
  bytes.replace(bytes.rfind(",1\r\n"), 4, ",4.9D-324\r\n");
  s.putFile("tiny.tav", bytes);
  s.run("N tiny <Enter> S <snap error>");
  EXPECT_AT(s, "error", 7, 16, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE ");
}

TEST(HostileInput, StaleSaveTemporariesAreRemovedAtStart) {
  // The start holds the work directory's lock: no other run can be saving,
  // so every leftover is a killed save's, however new, in programmi/ too.
  Session s;
  s.putFile("prova.tav", prova());
  s.putFile(".talverno-save-AbC123", "half a save");
  s.putFile(".talverno-save-New456", "a save killed a second ago");
  s.putFile("programmi/.talverno-save-Prg789", "half a program");
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  // One leftover is made an hour old while the others keep their fresh times, so a clean-up that
  // went by age would leave some behind.
  fs::last_write_time(s.home() / ".talverno-save-AbC123", old);
  s.run("<F10> x");
  EXPECT_FALSE(fs::exists(s.home() / ".talverno-save-AbC123"));
  EXPECT_FALSE(fs::exists(s.home() / ".talverno-save-New456"));
  EXPECT_FALSE(fs::exists(s.home() / "programmi" / ".talverno-save-Prg789"));
  // The configuration next to the leftovers must survive the clean-up.
  EXPECT_TRUE(fs::exists(s.home() / "prova.tav"));
}

TEST(HostileInput, TheEventLogIsWrittenAsItHappens) {
  Session s;
  s.putFile("prova.tav", prova());
  const long pid = s.startInBackground("x <wait 60> x");
  // This has to stop the test, because kill() with 0 or -1 would signal the test's own process
  // group or every process it may reach.
  ASSERT_GT(pid, 0);
  const std::string log = (s.dir() / "log.txt").string();
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // past the one-second start-up count
  // SIGKILL cannot be caught, so nothing is flushed on the way out: what the file holds now was
  // written while the program ran. The long wait in the script keeps it alive until this point.
  kill(static_cast<pid_t>(pid), SIGKILL);
  std::stringstream text;
  text << std::ifstream(log).rdbuf();
  // The lines, then the NUL bytes of the chunk the killed program had reserved.
  const std::string got = text.str().substr(0, text.str().find('\0'));
  // back() on an empty string is undefined, so the test ends here if nothing was logged.
  ASSERT_FALSE(got.empty());
  EXPECT_EQ(got.back(), '\n');  // whole lines only
  EXPECT_NE(got.find(" key x\n"), std::string::npos) << got;
}

TEST(HostileInput, BadCommandLinesAreRefusedBeforeTheRun) {
  Session s;
  s.putFile("prova.tav", prova());
  // A directory and a plain file, each to be given below where the other kind is needed.
  fs::create_directory(s.dir() / "adir");
  std::ofstream(s.dir() / "afile") << "x";
  struct Case {
    std::string script, options, says;
  } cases[] = {
      {"<wait nan> x", "", "bad <wait nan>"},
      {"<wait inf> x", "", "bad <wait inf>"},
      {"<wait 1e400> x", "", "bad <wait 1e400>"},
      {"x", "--keys='" + (s.dir() / "adir").string() + "'", "is not a readable file"},
      {"<F10> x", "--log=/dev/full", "could not be written"},
      {"x", "--snap-dir='" + (s.dir() / "afile").string() + "'", "cannot write snapshots"},
      {"<snap " + std::string(300, 'n') + "> x", "", "bad snapshot name"},
  };
  // The status only has to differ from 0, and the message tells the cases apart. The run with
  // /dev/full has valid keys to the exit, but writes to that device fail for lack of space, so the
  // lost log alone must spoil the status.
  for (const auto& c : cases) {
    const int status = s.run(c.script, c.options);
    EXPECT_NE(status, 0) << c.says;
    EXPECT_NE(s.stderrText().find(c.says), std::string::npos) << s.stderrText();
  }
}

// A snapshot that cannot be written in the middle of a run (here a folder
// stands where its file goes) ends the program as a snapshot folder refused
// at the start does: status 2, the reason and what to do.
TEST(HostileInput, ASnapshotThatCannotBeWrittenLaterEndsWithTheStartsStatus) {
  Session s;
  s.putFile("prova.tav", prova());
  fs::create_directories(s.snapDir() / "pos.txt");
  EXPECT_EQ(s.run("N prova <Enter> S x <snap pos> <F10> x"), 2);
  EXPECT_NE(s.stderrText().find("pos.txt: Is a directory. Give --snap-dir a folder that is writable and has room."),
            std::string::npos)
      << s.stderrText();
}

}  // namespace
}  // namespace talverno::testing

namespace talverno::testing {
namespace {

// Every prompt of the program, as the keys that lead to it.
const char* const kPrompts[] = {
    "N ",                                                               // the name to load
    "S 3 S ",                                                           // a known ratio
    "S 3 N 1 ",                                                         // the axis count
    "S 3 N 1 2 <Enter> ",                                               // the motor's teeth
    "S 3 N 1 3 <Enter> 10 <Enter> ",                                    // an intermediate wheel
    "S 3 S 2 <Enter> S S S ",                                           // the name to save
    "N prova <Enter> S x <Space> A ",                                   // the object's diameter
    "N prova <Enter> S x <Space> A 100 <Enter> ",                       // the tool's
    "N prova <Enter> S x <Space> A 100 <Enter> 6 <Enter> ",             // the distance
    "N prova <Enter> S x <Space> A 100 <Enter> 6 <Enter> 20 <Enter> ",  // the count
    "N prova <Enter> S x <Space> M ",                                   // the manual inputs
    "N prova <Enter> S x <Space> M 100 <Enter> ",
    "N prova <Enter> S x <Space> M 100 <Enter> 6 <Enter> ",
    "S 2 ",  // the calibration screen's keys
};

// The fixture holds no state and only carries the prompt as its parameter. The parameterised runs
// are named EveryPrompt/HostileValues, while the plain TEST further down stays under
// HostileValues, which matters when filtering.
class HostileValues : public ::testing::TestWithParam<const char*> {};

TEST_P(HostileValues, EndTheSessionNormally) {
  // The numbers sit at different limits: 1e40 is too large for a float but not for a double, 1D400
  // is too large for both, and -3.4e38 is close to the lowest float. The empty value leaves just
  // the Enter that follows.
  const std::string values[] = {"abc",
                                "",
                                "\"x\"",
                                "1e40",
                                "nan",
                                "inf",
                                "-3.4e38",
                                "1D400",
                                "4.9D-324",
                                "<chr 1> <chr 7> <chr 27>",
                                "<chr 200> <chr 130> <chr 248>"};
  for (const std::string& value : values) {
    Session s;
    // The same tail of keys serves all prompts: Enter closes the value, the next keys answer what
    // may follow, and F10 asks for the exit. How far it gets depends on the screen, so a script
    // that runs out, status 3, is as good as a normal end. A crash gives neither.
    const int status = s.run(std::string(GetParam()) + value + " <Enter> S S <Enter> x <F10> x");
    EXPECT_TRUE(status == 0 || status == 3) << GetParam() << value << ": status " << status;
  }
}

// One prompt takes a name and the other a number, so the long input meets both kinds of field.
TEST(HostileValues, TenThousandCharactersAtAPrompt) {
  for (const char* prompt : {"N ", "N prova <Enter> S x <Space> A "}) {
    Session s;
    const int status = s.run(std::string(prompt) + std::string(10000, '7') + " <Enter> x <F10> x");
    EXPECT_TRUE(status == 0 || status == 3) << prompt << ": status " << status;
  }
}

// Each entry of kPrompts becomes a test of its own, so a new prompt needs just a new line in that
// table.
INSTANTIATE_TEST_SUITE_P(EveryPrompt, HostileValues, ::testing::ValuesIn(kPrompts));

}  // namespace
}  // namespace talverno::testing
