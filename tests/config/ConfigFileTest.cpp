// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "config/AtomicFile.hpp"
#include "config/ConfigFile.hpp"
#include "config/MachineSettings.hpp"
#include "config/ProgramFiles.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Failure.hpp"
#include "support/OwnTmpfs.hpp"

namespace talverno {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, deleted with its contents when the object goes out of scope. The
// tests reach their files through path, and read and write move raw bytes so that line ends and
// control characters can be checked.
struct TempDir {
  fs::path path;
  TempDir() {
    // mkdtemp replaces the six X's in the buffer it is given, so it needs a writable string and
    // not a literal. The pointer it returns lies inside t, and path takes its own copy before t
    // goes away.
    std::string t = (fs::temp_directory_path() / "talverno-cfg-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempDir() {
    std::error_code ec;
    // The owner's rights come back first, because a test may leave the directory without write
    // permission and its entries could not then be removed. The error_code forms keep the
    // destructor from throwing.
    fs::permissions(path, fs::perms::owner_all, ec);
    fs::remove_all(path, ec);
  }
  std::string read(const std::string& name) const {
    std::stringstream ss;
    // A file that cannot be opened gives an empty string, just as an empty file does, so a test
    // that cares about the difference has to check for existence as well.
    ss << std::ifstream(path / name, std::ios::binary).rdbuf();
    return ss.str();
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream(path / name, std::ios::binary) << bytes;
  }
};

// Two lower-case digits a byte, high half first, so "\r\n" becomes "0d0a". The loop variable is
// unsigned because a plain char may be negative from 80 up, and the shift would then index before
// the table.
std::string hex(const std::string& bytes) {
  static const char* d = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += d[c >> 4];
    out += d[c & 15];
  }
  return out;
}

TEST(ConfigFile, TheDefaultFileHasExactlyTheseBytes) {
  // The labels built from their parts: counts of asterisks and
  // hyphens, the degree sign as CP437 byte F8.
  const std::string q = "\"";
  const std::string L1 = std::string(30, '*') + " ATTENZIONE " + std::string(35, '*');
  const std::string L2 =
      std::string(6, '-') + " NON MODIFICARE PER NESSUN MOTIVO I DATI CONTENUTI IN QUESTO FILE " + std::string(5, '-');
  const std::string L3 = std::string(8, '*') + "  Nome del file di configurazione " + std::string(5, '-') + " ";
  const std::string L4 = std::string(8, '-') + "  Tipo di motore " + std::string(6, '-') + " ";
  const std::string L5 = std::string(31, '-') + " Passi per giro n\xf8 ";
  // The blank after \xf8 also ends the escape: a hex escape takes in every hex digit that follows
  // it, so a letter from a to f there would change the byte.
  const std::string L6 = std::string(31, '-') + " Movimento del motore a ";
  const std::string L7 = std::string(31, '-') + " Timing in sec. ";
  const std::string L8 = std::string(8, '*') + "  Configurazione del riduttore " + std::string(10, '-');
  const std::string L9 = std::string(14, '-') + " Rapporto di ";
  // The sizes check the expected labels themselves before they are used. L1, for example, is 30
  // asterisks, 12 characters of text and 35 asterisks, 77 in all. A slip in a count then stops the
  // test here and is not taken for a writer error.
  ASSERT_EQ(L1.size(), 77u);
  ASSERT_EQ(L2.size(), 77u);
  ASSERT_EQ(L3.size(), 48u);
  ASSERT_EQ(L4.size(), 32u);
  ASSERT_EQ(L5.size(), 50u);
  ASSERT_EQ(L6.size(), 55u);
  ASSERT_EQ(L7.size(), 47u);
  ASSERT_EQ(L8.size(), 49u);
  ASSERT_EQ(L9.size(), 27u);
  // Nine lines, each ended by CR LF: a quoted label, then a comma and the value where there is
  // one. Texts are quoted and numbers are bare, and a number below one has no leading zero, so
  // 1/32 stands as .03125. The last line carries two values, the ratio's kind and the ratio.
  const std::string want = q + L1 + q + "\r\n" + q + L2 + q + "\r\n" + q + L3 + q + ",\"prova.tav\"\r\n" + q + L4 + q +
                           ",\" BIPOLARE \"\r\n" + q + L5 + q + ",48\r\n" + q + L6 + q + ",\"passo intero\"\r\n" + q +
                           L7 + q + ",.03125\r\n" + q + L8 + q + "\r\n" + q + L9 + q + ",\"riduzione \",1\r\n";
  TempDir dir;
  MachineConfig r = ConfigFile::defaultRecord();
  ConfigFile::write(dir.path / "prova.tav", r);
  // Compared as hex so that a difference in a line end or in the F8 byte can be read in the
  // failure message.
  EXPECT_EQ(hex(dir.read("prova.tav")), hex(want));
}

TEST(ConfigFile, RoundTripsEveryStoredValue) {
  // The first four fields and the menu choice go into the record. The motor and kind labels are
  // only expected back, since the test never assigns them: choice "1" must give UNIPOLARE and "2"
  // BIPOLARE, while a ratio below one, such as 0.25, must give "moltiplicazione " and 1 or more
  // "riduzione ".
  struct Case {
    float steps, timing;
    double ratio;
    StepMode stepMode;
    const char* menuChoice;
    const char* motor;
    const char* mode;
    const char* kind;
  } cases[] = {
      {200, 1.0f / 32, 1, StepMode::Full, "2", " BIPOLARE ", "passo intero", "riduzione "},
      {48, 1.0f / 512, 0.25, StepMode::Half, "1", " UNIPOLARE ", "mezzo passo", "moltiplicazione "},
      {400, 1, 1.0 / 3.0, StepMode::Full, "2", " BIPOLARE ", "passo intero", "moltiplicazione "},
      {123.5f, 0.0625f, 1000.0 / 12.0, StepMode::Half, "2", " BIPOLARE ", "mezzo passo", "riduzione "},
  };
  TempDir dir;
  for (const auto& c : cases) {
    MachineConfig w;
    w.fileName = "rt.tav";
    w.stepsPerRev = c.steps;
    w.timingSeconds = c.timing;
    w.ratio = c.ratio;
    w.stepMode = c.stepMode;
    w.menuChoice = c.menuChoice;
    ConfigFile::write(dir.path / "rt.tav", w);
    // A new record for each case, so a value the reader failed to set cannot be left over from the
    // case before.
    MachineConfig r;
    ConfigFile::read(dir.path / "rt.tav", r);
    EXPECT_EQ(r.fileName, "rt.tav");
    EXPECT_EQ(r.motorLabel, c.motor);
    EXPECT_STREQ(stepModeLabel(r.stepMode), c.mode);
    EXPECT_EQ(r.ratioKindLabel, c.kind);
    EXPECT_FLOAT_EQ(r.stepsPerRev, c.steps);
    EXPECT_FLOAT_EQ(r.timingSeconds, c.timing);
    // The tolerance scales with the ratio because the file keeps 15 significant digits. 1000/12 is
    // stored as 83.3333333333333, about 3.3e-14 short, and the margin there is about 8.3e-13.
    EXPECT_NEAR(r.ratio, c.ratio, c.ratio * 1e-14);
  }
  // The cases share one file name, so what is on disk now is the last case, with the ratio
  // 1000/12.
  EXPECT_NE(dir.read("rt.tav").find(",83.3333333333333\r\n"), std::string::npos);
}

TEST(ConfigFile, WritesTheShortestDelayInExponentForm) {
  TempDir dir;
  MachineConfig w = ConfigFile::defaultRecord();
  // 1/512 is exactly 0.001953125, which the writer puts in exponent form with a two-digit
  // exponent, where 1/32 stays in plain decimals. The second half of the test makes sure that the
  // reader takes this form back.
  w.timingSeconds = 1.0f / 512;
  ConfigFile::write(dir.path / "a.tav", w);
  EXPECT_NE(dir.read("a.tav").find("\"------------------------------- Timing in sec. \",1.953125E-03\r\n"),
            std::string::npos);
  MachineConfig r;
  ConfigFile::read(dir.path / "a.tav", r);
  EXPECT_FLOAT_EQ(r.timingSeconds, 0.001953125f);
}

// The reader refuses what the calibration cannot set; the writer never
// writes what the reader refuses.
TEST(ConfigFile, RefusesTimingsShorterThanTheCalibrationsShortestDelay) {
  // The limit is 1/512 second, 1.953125E-03, and it is itself accepted. 1.9531E-03 is just below
  // it and must be refused, so the check may not round.
  struct Case {
    const char* text;
    bool loads;
  } cases[] = {
      {"0", false},           {"-1", false},    {"1E-45", false}, {"1.9531E-03", false},
      {"1.953125E-03", true}, {".03125", true}, {"1", true},
  };
  TempDir dir;
  MachineConfig d = ConfigFile::defaultRecord();
  ConfigFile::write(dir.path / "a.tav", d);
  const std::string file = dir.read("a.tav");
  for (const auto& c : cases) {
    std::string t = file;
    // The seven characters replaced are ",.03125". The search includes the CR LF to match the
    // whole end of the line, but the line end stays in place after the new number.
    t.replace(t.find(",.03125\r\n"), 7, std::string(",") + c.text);
    dir.write("t.tav", t);
    MachineConfig r;
    if (c.loads)
      EXPECT_NO_THROW(ConfigFile::read(dir.path / "t.tav", r)) << c.text;
    else
      EXPECT_THROW(ConfigFile::read(dir.path / "t.tav", r), console::RuntimeFailure) << c.text;
  }
  // The same limit on the writer's side: zero, the smallest positive float, and 0.0019, just under
  // 0.001953125. No pass may create w.tav, so the existence check holds for each value in turn.
  for (float timing : {0.0f, 1e-45f, 0.0019f}) {
    MachineConfig w = ConfigFile::defaultRecord();
    w.timingSeconds = timing;
    EXPECT_THROW(ConfigFile::write(dir.path / "w.tav", w), console::RuntimeFailure) << timing;
    EXPECT_FALSE(fs::exists(dir.path / "w.tav"));
  }
}

// A saved file gets what the umask gives a new file, as the job files do.
TEST(ConfigFile, ASaveFollowsTheUmask) {
  TempDir dir;
  // The expected mode is 0666 without the mask's bits: 0022 gives 0644. From the second pass on
  // the file already exists with the mode of the pass before, so this also requires that saving
  // over a file does not keep its old mode.
  for (auto [mask, mode] : {std::pair{0077, 0600}, {0022, 0644}, {0002, 0664}}) {
    // The umask belongs to the whole process, so the old one is put back straight after the save,
    // before anything else creates files.
    const mode_t old = umask(static_cast<mode_t>(mask));
    MachineConfig d = ConfigFile::defaultRecord();
    ConfigFile::write(dir.path / "m.tav", d);
    umask(old);
    EXPECT_EQ(static_cast<int>(fs::status(dir.path / "m.tav").permissions()), mode) << std::oct << mask;
  }
}

TEST(ConfigFile, KeepsTheMotorLabelForReducerChoice) {
  TempDir dir;
  MachineConfig w = ConfigFile::defaultRecord();
  // For choices "1" and "2" the round trip expects a label that follows from the choice. With "3"
  // the label already in the record must reach the file unchanged.
  w.menuChoice = "3";
  w.motorLabel = "";
  ConfigFile::write(dir.path / "b.tav", w);
  EXPECT_NE(dir.read("b.tav").find("\"--------  Tipo di motore ------ \",\"\"\r\n"), std::string::npos);
}

TEST(ConfigFile, TheLastOfTwoBlocksStands) {
  TempDir dir;
  MachineConfig a = ConfigFile::defaultRecord();
  ConfigFile::write(dir.path / "a.tav", a);
  MachineConfig b = ConfigFile::defaultRecord();
  b.fileName = "second.tav";
  b.stepsPerRev = 96;
  ConfigFile::write(dir.path / "b.tav", b);
  // The two files joined make one of eighteen lines. The reader has to go on past the first nine
  // and let the later values replace the earlier ones, so 96 steps stand and not 48.
  dir.write("two.tav", dir.read("a.tav") + dir.read("b.tav"));
  MachineConfig r;
  ConfigFile::read(dir.path / "two.tav", r);
  EXPECT_EQ(r.fileName, "second.tav");
  EXPECT_FLOAT_EQ(r.stepsPerRev, 96);
}

TEST(ConfigFile, IgnoresTheEndOfFileByteAndBlankLinesOfOldEditors) {
  TempDir dir;
  MachineConfig d = ConfigFile::defaultRecord();
  d.stepsPerRev = 200;
  ConfigFile::write(dir.path / "a.tav", d);
  const std::string file = dir.read("a.tav");
  // Each tail follows the complete ninth line: the DOS end-of-file byte 1A, empty lines with
  // either line end, and lines of blanks or a tab. The ratio checked below is the last value
  // before the tail, the one nearest to being spoilt by it.
  for (const char* tail : {"\x1a", "\r\n", "\r\n\r\n\x1a", "\n", "  \r\n\t\r\n"}) {
    dir.write("old.tav", file + tail);
    MachineConfig r;
    ASSERT_NO_THROW(ConfigFile::read(dir.path / "old.tav", r)) << hex(tail);
    EXPECT_FLOAT_EQ(r.stepsPerRev, 200);
    EXPECT_DOUBLE_EQ(r.ratio, 1);
  }
}

TEST(ConfigFile, RefusesTruncatedMissingAndMalformedFiles) {
  TempDir dir;
  MachineConfig d = ConfigFile::defaultRecord();
  ConfigFile::write(dir.path / "prova.tav", d);
  const std::string full = dir.read("prova.tav");
  std::size_t afterLine5 = 0;
  for (int i = 0; i < 5; ++i) afterLine5 = full.find("\r\n", afterLine5) + 2;
  dir.write("short.tav", full.substr(0, afterLine5));
  MachineConfig r;
  EXPECT_THROW(ConfigFile::read(dir.path / "short.tav", r), console::RuntimeFailure);
  EXPECT_EQ(r.fileName, "prova.tav");  // the items read before the end stay
  EXPECT_FLOAT_EQ(r.stepsPerRev, 48);
  EXPECT_THROW(ConfigFile::read(dir.path / "none.tav", r), console::RuntimeFailure);
  std::string bad = full;
  // Five characters go, the comma, two digits and the line end, so the replacement brings its own
  // CR LF. Only the number is then malformed, not the line structure.
  bad.replace(bad.find(",48\r\n"), 5, ",4x8\r\n");
  dir.write("bad.tav", bad);
  EXPECT_THROW(ConfigFile::read(dir.path / "bad.tav", r), console::RuntimeFailure);
  dir.write("empty.tav", "");
  EXPECT_THROW(ConfigFile::read(dir.path / "empty.tav", r), console::RuntimeFailure);
  std::string stray = full;  // an unquoted text holding a quote: no text the file can hold
  stray.replace(stray.find("\" BIPOLARE \""), 12, "* BIPOLARE \"");
  dir.write("stray.tav", stray);
  EXPECT_THROW(ConfigFile::read(dir.path / "stray.tav", r), console::RuntimeFailure);
}

TEST(ConfigFile, AFailedSaveLeavesTheOldFileIntact) {
  // A work directory the user may not write: as root the save runs in a
  // child that has given up root, since root writes anywhere.
  TempDir dir;
  MachineConfig d = ConfigFile::defaultRecord();
  ConfigFile::write(dir.path / "prova.tav", d);
  const std::string before = dir.read("prova.tav");
  // Mode 0555. mkdtemp made the directory for its owner alone, so group and others need read and
  // search rights for the child, under its new user, to reach the file at all. What must stop the
  // save is the absent write right.
  fs::permissions(dir.path, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  const pid_t child = fork();
  if (child == 0) {
    // The group goes first, since a process that has given up user 0 may no longer change its
    // group. Status 4 keeps "could not drop root" apart from a failed test, and the parent turns
    // it into a skip.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);  // cannot drop root here
    MachineConfig w = ConfigFile::defaultRecord();
    w.stepsPerRev = 500;
    // The child reports by exit status: 0 if the save was refused, 1 if it went through. It leaves
    // by _exit so that no destructor runs, as its copy of dir would delete the directory the
    // parent is still using.
    try {
      ConfigFile::write(dir.path / "prova.tav", w);
      _exit(1);
    } catch (const console::RuntimeFailure&) {
      _exit(0);
    }
  }
  int status = -1;
  waitpid(child, &status, 0);
  fs::permissions(dir.path, fs::perms::owner_all);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
    GTEST_SKIP() << "this sandbox does not let root drop its privileges";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(dir.read("prova.tav"), before);
}

TEST(ConfigFile, ASaveThatCannotRenameLeavesTheOldFileIntact) {
  // Whoever runs this: a directory in the place of the file makes the
  // rename fail after the temporary file is written.
  TempDir dir;
  // A regular file cannot be renamed over a directory, not even by root. The inner directory shows
  // afterwards that the obstacle was left as it was and not cleared away.
  fs::create_directories(dir.path / "blocked.tav" / "inside");
  MachineConfig w = ConfigFile::defaultRecord();
  EXPECT_THROW(ConfigFile::write(dir.path / "blocked.tav", w), console::RuntimeFailure);
  EXPECT_TRUE(fs::is_directory(dir.path / "blocked.tav" / "inside"));
  int leftovers = 0;
  for (const auto& e : fs::directory_iterator(dir.path)) leftovers += e.path().filename() != "blocked.tav";
  EXPECT_EQ(leftovers, 0);  // no temporary file stays behind
}

// A save that runs out of room part way says so: its first write is short,
// and the reason is the next write's ENOSPC, not an errno left from before.
// On a 64 KiB tmpfs of a mount namespace of the child's own.
TEST(AtomicFile, ASaveOnAFullDiskSaysNoSpaceLeft) {
  TempDir dir;
  const pid_t child = fork();
  if (child == 0) {
    if (!testing::mountOwnTmpfs(dir.path, "64k")) _exit(testing::kNoOwnMounts);
    // The stream is a temporary, closed at the end of the statement, so the filler already takes
    // up its space when the save starts.
    std::ofstream(dir.path / "filler") << std::string(40 << 10, 'x');  // 24 KiB left
    errno = ENOENT;                                                    // what a stale errno said before
    // 48 KiB cannot fit in the 24 KiB left. The save reports by the text it returns, and that text
    // must name the lack of space.
    const std::string why = saveFileAtomically(dir.path / "prova.tav", std::string(48 << 10, 'y'));
    int leftovers = 0;
    for (const auto& e : fs::directory_iterator(dir.path)) leftovers += e.path().filename() != "filler";
    // A failed expectation in the child would not reach the parent's test, so the result travels
    // as a status: 1 for a wrong reason, 2 for a temporary file left behind, 0 when both are
    // right.
    _exit(why.find(": No space left on device") == std::string::npos ? 1 : leftovers != 0 ? 2 : 0);
  }
  int status = -1;
  waitpid(child, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == testing::kNoOwnMounts)
    GTEST_SKIP() << "no user namespaces: no tmpfs of the test's own";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// Saves killed at random moments, 300 times: the configuration, its
// settings and a program are each the old file or the new one, whole.
TEST(AtomicFile, AKillDuringASaveLeavesTheOldFileOrTheNewWhole) {
  TempDir dir;
  // Old and new differ in each of the three files, so the text found after a kill shows which save
  // it came from.
  MachineConfig oldConfig = ConfigFile::defaultRecord(), newConfig = ConfigFile::defaultRecord();
  newConfig.stepsPerRev = 500;
  MachineSettings oldSettings, newSettings;
  oldSettings.clampOutput = "d5";
  newSettings.clampOutput = "d6";
  newSettings.clampSettleSeconds = 0.25;
  const fs::path tav = dir.path / "m.tav";
  ConfigFile::write(tav, oldConfig);
  ASSERT_EQ(saveSettings(tav, oldSettings), "");
  ASSERT_EQ(saveProgram(dir.path, "P", "OLD PROGRAM LINE"), "");
  const std::string files[] = {"m.tav", "m.ini", "programmi/P.txt"};
  std::string before[3], after[3];
  // Read before the first child starts, while nothing else is writing.
  for (int i = 0; i < 3; ++i) before[i] = dir.read(files[i]);
  // The fixed seed gives the same series of delays on each run, though where a kill falls in a
  // save still depends on scheduling.
  std::mt19937 random(53);
  int sawNew[3] = {0, 0, 0};
  // The counter hides the system call of the same name inside the loop, which is why the call is
  // written ::kill. Each child starts from whatever the kill before it left on disk.
  for (int kill = 0; kill < 300; ++kill) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (bool fresh = true;; fresh = !fresh) {  // each file saved new, then old again, until killed
        ConfigFile::write(tav, fresh ? newConfig : oldConfig);
        if (!saveSettings(tav, fresh ? newSettings : oldSettings).empty()) _exit(1);
        if (!saveProgram(dir.path, "P", fresh ? "NEW PROGRAM LINE, LONGER" : "OLD PROGRAM LINE").empty()) _exit(1);
      }
    }
    // 0 to 9999 microseconds, so that kills can fall before, during and after the saves.
    std::this_thread::sleep_for(std::chrono::microseconds(random() % 10000));
    ::kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    // The child's loop has no normal end: an exit status in place of a signal means that a save
    // reported an error.
    ASSERT_TRUE(WIFSIGNALED(status)) << "a save failed: " << status;
    if (kill == 0) {  // the new texts, from a save of each that was not cut
      // A directory of its own, out of reach of the kills. This runs in the first round only,
      // before the comparison below first needs the new texts.
      TempDir other;
      const fs::path otherTav = other.path / "m.tav";
      ConfigFile::write(otherTav, newConfig);
      ASSERT_EQ(saveSettings(otherTav, newSettings), "");
      ASSERT_EQ(saveProgram(other.path, "P", "NEW PROGRAM LINE, LONGER"), "");
      for (int i = 0; i < 3; ++i) after[i] = other.read(files[i]);
    }
    for (int i = 0; i < 3; ++i) {
      const std::string now = dir.read(files[i]);
      // A file cut short or mixed from two saves equals neither text. The three files are judged
      // separately, since a kill may fall between them and leave one new and the next old.
      EXPECT_TRUE(now == before[i] || now == after[i]) << files[i] << " after kill " << kill << ":\n" << now;
      sawNew[i] += now == after[i];
    }
  }
  for (int i = 0; i < 3; ++i) EXPECT_GT(sawNew[i], 0) << files[i];  // kills fell after saves, not only before
}

TEST(WorkDirectory, AcceptsOnlyNamesThatStayInside) {
  // Eight characters pass and nine do not. UNO.2 shows that a dot within a name is allowed, while
  // "." and ".." as whole names are refused, as is anything with a slash.
  const std::pair<const char*, bool> cases[] = {
      {"prova", true}, {"abcdefgh", true}, {"abcdefghi", false}, {"", false},     {"../x", false},
      {"a/b", false},  {".", false},       {"..", false},        {"a\tb", false}, {"prova.tav", false},
      {"UNO.2", true}, {"ab\"c", false},  // the file's text items cannot hold a quote
  };
  for (auto [name, ok] : cases) EXPECT_EQ(acceptableName(name), ok) << name;
}

TEST(WorkDirectory, ListsFourEntriesALineAndFindsNamesInAnyCase) {
  TempDir dir;
  // Five configuration files and one other. Five is one more than a line holds, so the listing
  // must wrap, and note.txt must not appear in it.
  for (const char* n : {"a.tav", "bb.tav", "ccc.TAV", "d.tav", "e.tav", "note.txt"}) dir.write(n, "x");
  const auto lines = listingLines(dir.path);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], dir.path.string());
  // Each entry takes 18 columns: the name padded to 8, the extension in 4 and 6 blanks. The
  // extension keeps the case it has on disk.
  EXPECT_EQ(lines[1], "a       .tav      bb      .tav      ccc     .TAV      d       .tav      ");
  EXPECT_EQ(lines[2], "e       .tav      ");
  EXPECT_NE(lines[3].find(" Bytes free"), std::string::npos);
  // The result carries the name as it is on disk, ccc.TAV, and not as it was asked for.
  EXPECT_EQ(configPath(dir.path, "CCC.tav").filename(), "ccc.TAV");
  EXPECT_EQ(configPath(dir.path, "a.tav").filename(), "a.tav");
  TempDir empty;
  EXPECT_EQ(listingLines(empty.path).size(), 2u);  // the directory and the free bytes
  // A directory that cannot be read gives a line with the message where the entries would be, not
  // an exception: three lines against the two of an empty directory.
  const auto missing = listingLines(empty.path / "gone");
  ASSERT_EQ(missing.size(), 3u);
  EXPECT_EQ(missing[1], "Impossibile leggere la cartella di lavoro");
}

}  // namespace
}  // namespace talverno
