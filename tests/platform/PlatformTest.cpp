// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <curses.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>

#include "console/Key.hpp"
#include "devices/PortChoice.hpp"
#include "devices/PortDiscovery.hpp"
#include "devices/PpdevPort.hpp"
#include "devices/SimPort.hpp"
#include "frontends/headless/KeyScript.hpp"
#include "frontends/terminal/ReducedPicture.hpp"
#include "frontends/terminal/TerminalCells.hpp"
#include "host/EventLogFile.hpp"
#include "host/InstanceLock.hpp"
#include "host/SignalWatch.hpp"
#include "support/OwnTmpfs.hpp"

namespace talverno::platform {
namespace {

namespace k = console::keys;

TEST(KeyScript, ParsesKeysWaitsAndSnapshots) {
  auto items = parseKeyScript("pr <Esc>\n<wait 1.5> <F10> <snap a> <chr 133> <Enter> è");
  ASSERT_EQ(items.size(), 8u);
  EXPECT_EQ(items[7].key, "\x8a");  // a CP437 letter typed as itself
  EXPECT_EQ(items[0].key, "p");
  EXPECT_EQ(items[1].key, "r");
  EXPECT_EQ(items[2].key, k::kEsc);
  EXPECT_EQ(items[3].key, k::kF10);
  ASSERT_TRUE(items[3].waitSeconds.has_value());
  EXPECT_DOUBLE_EQ(*items[3].waitSeconds, 1.5);
  EXPECT_FALSE(items[2].waitSeconds.has_value());
  EXPECT_EQ(items[4].kind, ScriptItem::Kind::Snap);
  EXPECT_EQ(items[4].snapName, "a");
  EXPECT_EQ(items[5].key, "\x85");
  EXPECT_EQ(items[6].key, k::kEnter);
  for (const char* bad : {"<Bogus>", "<wait x> a", "<snap ../x>", "<chr 300>", "<Esc", "€"})
    EXPECT_THROW(parseKeyScript(bad), std::runtime_error) << bad;
}

// Every time field is written whole, however many digits it takes.
TEST(EventLogFile, WritesTimesOfAnySizeWhole) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("talverno-log-" + std::to_string(getpid()))).string();
  {
    EventLogFile log(path);
    log.record(1.5, "key a");
    log.record(1e24, "port 9");
    log.record(1e30, "port 1");
  }
  std::ifstream in(path);
  std::string line;
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  std::filesystem::remove(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "1.500000 key a");
  EXPECT_EQ(lines[1], "999999999999999983222784.000000 port 9");
  EXPECT_EQ(lines[2], "1000000000000000019884624838656.000000 port 1");
}

// Each line is in the file as it happens, a motor move's too, and still
// there after a kill: the file is text that ends with its last line, no
// NUL bytes after it.
TEST(EventLogFile, EveryLineIsInTheFileAsItHappensAndSurvivesAKill) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("talverno-hold-" + std::to_string(getpid()))).string();
  const auto text = [&] {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  {
    EventLogFile log(path);
    log.record(1, "key T");
    log.moveBegins();
    log.record(1.5, "port 11");
    log.record(1.515625, "port 3");
    EXPECT_EQ(text(), "1.000000 key T\n1.500000 port 11\n1.515625 port 3\n");  // while the motor steps
    log.moveEnds();
  }
  EXPECT_EQ(text(), "1.000000 key T\n1.500000 port 11\n1.515625 port 3\n");
  // A process killed in the middle of a move.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    EventLogFile log(path);
    log.moveBegins();
    for (int i = 0; i < 200000; ++i) log.record(i, "port 11");
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  const std::string kept = text();
  EXPECT_EQ(kept.find('\0'), std::string::npos);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), '\n'), 200000);
  EXPECT_EQ(kept.substr(kept.size() - 22), "199999.000000 port 11\n");
  std::filesystem::remove(path);
}

// A disk that refuses a line: the log ends with the last whole line (the
// part of a line the disk took cut off again), and the failure is said.
// On a 16 KiB tmpfs of a mount namespace of the child's own.
TEST(EventLogFile, AFullDiskLeavesOnlyWholeLines) {
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("talverno-full-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (!testing::mountOwnTmpfs(dir, "16k")) _exit(testing::kNoOwnMounts);
    std::string failure;
    {
      EventLogFile log((dir / "log.txt").string());
      for (int i = 0; i < 10000 && log.failure().empty(); ++i) log.record(i, "key Space");
      failure = log.failure();
    }
    std::ifstream in(dir / "log.txt", std::ios::binary);
    const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string expected;
    for (int i = 0; expected.size() < kept.size(); ++i) expected += std::to_string(i) + ".000000 key Space\n";
    const bool whole = !kept.empty() && kept == expected;
    _exit(failure != std::strerror(ENOSPC) ? 1 : !whole ? 2 : 0);
  }
  int status = 0;
  waitpid(child, &status, 0);
  std::filesystem::remove_all(dir);
  if (WIFEXITED(status) && WEXITSTATUS(status) == testing::kNoOwnMounts)
    GTEST_SKIP() << "no user namespaces: no tmpfs of the test's own";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(TerminalKeys, DecodesCursesKeys) {
  struct Case {
    bool keyCode;
    std::uint32_t code;
    std::string key;
  } cases[] = {
      {true, KEY_UP, k::kUp},
      {true, KEY_DOWN, k::kDown},
      {true, KEY_LEFT, k::kLeft},
      {true, KEY_RIGHT, k::kRight},
      {true, static_cast<std::uint32_t>(KEY_F(1)), k::kF1},
      {true, static_cast<std::uint32_t>(KEY_F(2)), k::kF2},
      {true, static_cast<std::uint32_t>(KEY_F(5)), k::kF5},
      {true, static_cast<std::uint32_t>(KEY_F(10)), k::kF10},
      {true, KEY_BACKSPACE, k::kBackspace},
      {true, KEY_ENTER, k::kEnter},
      {false, 27, k::kEsc},
      {false, '\r', k::kEnter},
      {false, 127, k::kBackspace},
      {false, 's', "s"},
      {false, ' ', " "},
      {false, U'è', "\x8a"},
      {false, U'€', ""},
      {false, 3, ""},
      {true, static_cast<std::uint32_t>(KEY_F(3)), ""},
  };
  for (const auto& c : cases) EXPECT_EQ(keyOfCurses(c.keyCode, c.code), c.key) << c.code;
}

TEST(TerminalCells, DrawsThePictureInBrailleWhereNoTextStands) {
  console::Frame f;
  f.display = console::Display::Graphics;
  f.rows = 30;
  f.pixel(0, 0) = 13;   // top-left dot of cell (1, 1)
  f.pixel(7, 15) = 13;  // bottom-right dot
  TerminalCell c = terminalCell(f, 1, 1);
  EXPECT_EQ(c.ch, static_cast<char32_t>(0x2800 + 0x01 + 0x80));
  EXPECT_EQ(c.fg, 13);
  EXPECT_EQ(terminalCell(f, 1, 2).ch, U' ');
  f.cell(1, 1).ch = 'A';
  EXPECT_EQ(terminalCell(f, 1, 1).ch, U'A');
}

// The picture reduced for a terminal shorter than the grid: square dots, so
// circles stay round; every pixel falls in one dot, so no thin line breaks;
// the glyphs of written text stay out of it.
TEST(TerminalCells, APictureReducedToFitKeepsItsAspectAndItsThinLines) {
  const PictureFit fit = fitPicture(80, 23);
  EXPECT_EQ(fit.lines, 23);
  EXPECT_EQ(fit.columns, 62);  // 640 x 480 at four dots to a cell's two
  EXPECT_EQ(fit.left, 9);
  EXPECT_NEAR(fit.pixelsPerDot, 480.0 / 92, 1e-9);
  console::Frame f;
  f.display = console::Display::Graphics;
  f.rows = 60;
  for (int x = 0; x < console::kPixelWidth; ++x) f.pixel(x, 240) = 14;  // one pixel high, edge to edge
  for (int y = 0; y < console::kPixelHeight; ++y) f.pixel(0, y) = 12;   // one pixel wide, top to bottom
  int lineHits = 0, columnHits = 0;
  for (int line = 0; line < fit.lines; ++line)
    for (int column = 0; column < 80; ++column) {
      const TerminalCell cell = reducedPictureCell(f, fit, line, column);
      const bool inside = column >= fit.left && column < fit.left + fit.columns;
      if (!inside) {
        EXPECT_EQ(cell.ch, U' ') << line << "," << column;
      }
      if (cell.ch == U' ') continue;
      if (cell.fg == 14) ++lineHits;
      if (column == fit.left) ++columnHits;
    }
  EXPECT_EQ(lineHits, fit.columns - 1);  // every cell across but the one where the lines cross
  EXPECT_EQ(columnHits, fit.lines);
  console::Frame text;  // the pixels of a letter's glyph, row 31 column 40
  text.display = console::Display::Graphics;
  text.rows = 60;
  for (int y = 240; y < 248; ++y) text.pixel(316, y) = 7;
  const int column = static_cast<int>(316 / fit.pixelsPerDot / 2) + fit.left;
  const int line = static_cast<int>(244 / fit.pixelsPerDot / 4);
  EXPECT_NE(reducedPictureCell(text, fit, line, column).ch, U' ');  // a drawing there shows
  text.cell(31, 40).ch = 'A';
  EXPECT_EQ(reducedPictureCell(text, fit, line, column).ch, U' ');  // a letter is text, not picture
}

// Kept from present to present, the reduced picture is the one drawn anew
// after each change that shows in it: a pixel, a letter over a drawing, the
// fit; a change of text elsewhere keeps it.
TEST(TerminalCells, TheKeptReducedPictureFollowsThePixelsTheTextAndTheFit) {
  console::Frame f;
  f.display = console::Display::Graphics;
  f.rows = 60;
  for (int y = 240; y < 248; ++y) f.pixel(316, y) = 7;
  ReducedPicture kept;
  const auto same = [&](const PictureFit& fit) {
    kept.update(f, fit);
    for (int line = 0; line < fit.lines; ++line)
      for (int column = 0; column < 80; ++column) {
        const TerminalCell want = reducedPictureCell(f, fit, line, column), got = kept.cell(line, column);
        if (got.ch != want.ch || got.fg != want.fg) return ::testing::AssertionFailure() << line << "," << column;
      }
    return ::testing::AssertionSuccess();
  };
  const PictureFit fit = fitPicture(80, 23);
  EXPECT_TRUE(same(fit));
  f.cell(2, 5).ch = '7';  // text away from the drawing: nothing to draw again
  EXPECT_TRUE(same(fit));
  for (int x = 100; x < 200; ++x) f.pixel(x, 100) = 14;  // a new line of the drawing
  EXPECT_TRUE(same(fit));
  f.cell(31, 40).ch = 'A';  // a letter over the drawing hides it
  EXPECT_TRUE(same(fit));
  f.pixel(316, 240) = 12;  // a colour changed under the letter only
  EXPECT_TRUE(same(fit));
  EXPECT_TRUE(same(fitPicture(80, 40)));  // a taller terminal
  // Small changes anywhere, as a move makes them: a pixel or a letter, at
  // the edges of cells and of the picture too.
  std::uint32_t seed = 12345;
  const auto next = [&seed](int below) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(below));
  };
  for (int k = 0; k < 300; ++k) {
    if (k % 4 == 3)
      f.cell(1 + next(f.rows), 1 + next(80)).ch = next(2) ? 'x' : ' ';
    else
      f.pixel(next(console::kPixelWidth), next(console::kPixelHeight)) = static_cast<std::uint8_t>(next(16));
    ASSERT_TRUE(same(fit)) << "after change " << k;
  }
  EXPECT_EQ(kept.cell(-1, 0).ch, U' ');
  EXPECT_EQ(kept.cell(0, 80).ch, U' ');
}

TEST(TerminalCells, AsciiStandsInWithoutUtf8) {
  const std::pair<char32_t, char> cases[] = {{U'è', 'e'}, {U'ò', 'o'},          {U'°', 'o'},          {U'↑', '^'},
                                             {U'↓', 'v'}, {U'─', '-'},          {U'│', '|'},          {U'┌', '+'},
                                             {U'A', 'A'}, {0x2800 + 0xFF, '#'}, {0x2800 + 0x01, '.'}, {U'€', '?'}};
  for (auto [ch, ascii] : cases) EXPECT_EQ(asciiStandIn(ch), ascii) << static_cast<unsigned>(ch);
}

TEST(SimPort, FollowsTheBoardLines) {
  SimPort sim;
  for (int b : {11, 3, 11, 3, 9, 1, 15, 7, 0, 8, 0}) sim.write(static_cast<std::uint8_t>(b));
  // two clockwise full steps, one counter-clockwise full, one clockwise half;
  // the clock edge while disabled moves nothing.
  EXPECT_EQ(sim.positionHalfSteps(), -2 - 2 + 2 - 1);
  EXPECT_EQ(sim.pulses(), 4);
}

// A missed step stalls the table, never moves it back: a slip while the
// gears' lash is still closing (the motor turning, the table standing)
// misses nothing until the gears bear, and then the table lags by the steps
// it missed.
TEST(SimPort, ASlipWhileTheLashClosesLeavesTheTableWhereItIs) {
  SimFaults faults;
  faults.backlashSteps = 5;
  faults.slipSteps = 3;
  faults.slipMove = 2;
  SimPort sim(faults);
  // The table after each step of a move.
  const auto steps = [&](int count, bool clockwise) {
    std::vector<long> tables;
    sim.moveStarted();
    for (int i = 0; i < count; ++i) {
      sim.write(clockwise ? 3 : 1);  // enabled, full step, the clock low
      sim.write(clockwise ? 11 : 9);
      tables.push_back(*sim.tableHalfSteps());
    }
    return tables;
  };
  steps(2, false);  // counter-clockwise: the table with the motor
  // Clockwise: 5 steps close the lash, the table misses the next 3 and
  // makes the last one.
  EXPECT_EQ(steps(9, true), (std::vector<long>{4, 4, 4, 4, 4, 4, 4, 4, 2}));
  EXPECT_EQ(sim.positionHalfSteps(), 4 - 18);
  EXPECT_EQ(sim.slippedHalfSteps(), -6);
}

TEST(Ppdev, SaysWhatToDoWhenThePortCannotBeUsed) {
  try {
    PpdevPort p("/dev/parport-missing-for-test");
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("modprobe ppdev"), std::string::npos);
  }
  EXPECT_NE(ppdevFailureMessage("/dev/parport0", EACCES, "open").find("group lp"), std::string::npos);
  EXPECT_NE(ppdevFailureMessage("/dev/parport0", ENXIO, "claim").find("lp printer driver"), std::string::npos);
  // A node that is not a parallel port: the ioctls are refused.
  EXPECT_THROW(PpdevPort("/dev/null"), std::runtime_error);
}

// A setuid copy would write files with its owner's rights for anyone: it
// refuses to run, before it touches a file, and says how to grant the port.
TEST(Privileges, ASetuidCopyRefusesToRun) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root, to make a copy setuid root";
  std::string folder = (std::filesystem::temp_directory_path() / "talverno-setuid-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  chmod(folder.c_str(), 0755);
  struct statvfs mount {};
  if (statvfs(folder.c_str(), &mount) == 0 && (mount.f_flag & ST_NOSUID)) {
    std::filesystem::remove_all(folder);
    GTEST_SKIP() << "the temporary folder is mounted nosuid";
  }
  const std::string copy = folder + "/talverno", victim = folder + "/root-only";
  std::filesystem::copy_file(TALVERNO_BINARY, copy);
  chmod(copy.c_str(), 04755);
  std::ofstream(victim) << "root's";
  chmod(victim.c_str(), 0600);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(99);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 2);
    execl(copy.c_str(), copy.c_str(), ("--log=" + victim).c_str(), "--frontend=headless", static_cast<char*>(nullptr));
    _exit(98);
  }
  int status = 0;
  waitpid(child, &status, 0);
  const bool honoured = WIFEXITED(status) && WEXITSTATUS(status) != 99;
  std::ifstream in(victim);
  const std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove_all(folder);
  if (!honoured) GTEST_SKIP() << "this sandbox does not let root drop its privileges";
  EXPECT_EQ(WEXITSTATUS(status), 4);
  EXPECT_EQ(kept, "root's");
}

TEST(Ppdev, RefusedPermissionsSayToJoinTheGroupLp) {
  // A node the user may not open: as root the check runs in a child that
  // has given up root, since root opens anything.
  const std::string node = ::testing::TempDir() + "/parport-denied-" + std::to_string(getpid());
  std::ofstream(node) << "";
  chmod(node.c_str(), geteuid() == 0 ? 0600 : 0000);
  const pid_t child = fork();
  if (child == 0) {
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(4);  // cannot drop root here
    try {
      PpdevPort p(node);
      _exit(1);
    } catch (const std::runtime_error& e) {
      _exit(std::string(e.what()).find("group lp") != std::string::npos ? 0 : 2);
    }
  }
  int status = -1;
  waitpid(child, &status, 0);
  std::remove(node.c_str());
  if (WIFEXITED(status) && WEXITSTATUS(status) == 4)
    GTEST_SKIP() << "this sandbox does not let root drop its privileges";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(PortLock, OneLockAnAddressHoweverWrittenAndNoneForAPortRefused) {
  for (const char* same : {"io:888", "io:0X378", "io:0x0378", "io:0x378"})
    EXPECT_EQ(portLockFile(same), "/run/lock/talverno-io-0x378.lock") << same;
  for (const char* refused : {"io:abc", "io:-1", "io:0", "io:", "io: 888", "io:0x10000", "io:888x"}) {
    EXPECT_EQ(portLockFile(refused), std::filesystem::path()) << refused;
    EXPECT_FALSE(ioPortAddress(std::string(refused).substr(3))) << refused;
  }
  EXPECT_EQ(ioPortAddress("0xFFFE"), 0xFFFEu);
}

TEST(PortDiscovery, ReadsTheBaseAddress) {
  // In a folder of its own, removed after: never a file another user's run meets.
  std::string folder = (std::filesystem::temp_directory_path() / "talverno-base-addr-XXXXXX").string();
  ASSERT_NE(mkdtemp(folder.data()), nullptr);
  const std::string path = folder + "/base-addr";
  std::ofstream(path) << "888\t1912\n";
  EXPECT_EQ(baseAddressFrom(path), 0x378);
  std::ofstream(path) << "";
  EXPECT_EQ(baseAddressFrom(path), 0);
  EXPECT_EQ(baseAddressFrom("/nonexistent/base-addr"), 0);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace talverno::platform

#include "devices/GpioPort.hpp"

namespace talverno::platform {
namespace {

TEST(GpioPort, ReadsTheChipAndTheFourLines) {
  const GpioSpec g = parseGpioSpec("gpiochip0:17,27,22,23");
  EXPECT_EQ(g.chip, "/dev/gpiochip0");
  EXPECT_EQ(g.offsets, (std::array<unsigned, 4>{17, 27, 22, 23}));
  EXPECT_EQ(parseGpioSpec("/dev/gpiochip2:1,2,3,4").chip, "/dev/gpiochip2");
  for (const char* bad : {"gpiochip0", "gpiochip0:1,2,3", "gpiochip0:1,2,3,4,5", "gpiochip0:a,b,c,d", ":1,2,3,4"})
    EXPECT_THROW(parseGpioSpec(bad), std::runtime_error) << bad;
  EXPECT_THROW(GpioPort("/nonexistent/gpiochip9:1,2,3,4"), std::runtime_error);
}

TEST(GpioPort, OneMoreLineIsAnInputWithItsDebounceOrAnOutput) {
  gpio_v2_line_request req;
  fillLineRequest(req, 5, false, 20000);
  EXPECT_EQ(req.num_lines, 1u);
  EXPECT_EQ(req.offsets[0], 5u);
  EXPECT_EQ(req.config.flags, static_cast<unsigned long long>(GPIO_V2_LINE_FLAG_INPUT));
  ASSERT_EQ(req.config.num_attrs, 1u);
  EXPECT_EQ(req.config.attrs[0].mask, 1u);
  EXPECT_EQ(req.config.attrs[0].attr.id, static_cast<unsigned>(GPIO_V2_LINE_ATTR_ID_DEBOUNCE));
  EXPECT_EQ(req.config.attrs[0].attr.debounce_period_us, 20000u);
  EXPECT_STREQ(req.consumer, "talverno");
  fillLineRequest(req, 9, false, 0);  // a chip without debounce: the program's own 20 ms
  EXPECT_EQ(req.config.num_attrs, 0u);
  fillLineRequest(req, 12, true, 20000);
  EXPECT_EQ(req.offsets[0], 12u);
  EXPECT_EQ(req.config.flags, static_cast<unsigned long long>(GPIO_V2_LINE_FLAG_OUTPUT));
  EXPECT_EQ(req.config.num_attrs, 0u);
}

}  // namespace
}  // namespace talverno::platform

namespace talverno::platform {
namespace {

// Runs `body` in a child; returns its exit status and the seconds it took.
std::pair<int, double> inChild(const std::function<void(int)>& body, std::string& written) {
  int out[2];
  EXPECT_EQ(pipe(out), 0);
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child == 0) {
    close(out[0]);
    body(out[1]);
    _exit(0);
  }
  close(out[1]);
  int status = 0;
  waitpid(child, &status, 0);
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char buffer[64];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) written.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, took};
}

TEST(SignalWatch, ASignalEndsEvenAProgramThatNeverReachesACheckPoint) {
  std::string written;
  const auto [status, took] = inChild(
      [](int fd) {
        SignalWatch watch("restored", nullptr, fd);
        kill(getpid(), SIGTERM);
        std::atomic<unsigned long> spin{0};
        while (true) spin.fetch_add(1, std::memory_order_relaxed);  // busy, no check point
      },
      written);
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(written, "restored");
  EXPECT_GE(took, SignalWatch::kGraceSeconds * 0.9);
  EXPECT_LT(took, SignalWatch::kGraceSeconds + 2);
}

TEST(SignalWatch, AProgramThatSeesTheSignalEndsByItsOwnWay) {
  std::string written;
  const auto [status, took] = inChild(
      [](int fd) {
        {
          SignalWatch watch("restored", nullptr, fd);
          kill(getpid(), SIGHUP);
          while (watch.pending() == 0) usleep(1000);
          if (watch.pending() != SIGHUP) _exit(5);
        }
        _exit(7);  // the watch stopped without ending the process
      },
      written);
  EXPECT_EQ(status, 7);
  EXPECT_EQ(written, "");
  EXPECT_LT(took, SignalWatch::kGraceSeconds);
}

// A write to a closed pipe fails with EPIPE and ends nothing (SIGPIPE
// ignored, as the program sets it); a SIGPIPE or SIGUSR1 sent by another
// process is seen as any ending signal.
TEST(SignalWatch, AClosedPipeIsAWritesErrorWhileASentSigpipeEnds) {
  std::string written;
  const auto [status, took] = inChild(
      [](int fd) {
        signal(SIGPIPE, SIG_IGN);
        {
          SignalWatch watch("", nullptr, fd);
          int ends[2];
          if (pipe(ends) != 0) _exit(3);
          close(ends[0]);
          if (write(ends[1], "x", 1) != -1 || errno != EPIPE) _exit(4);
          usleep(100000);
          if (watch.pending() != 0) _exit(5);
        }
        for (const int sig : {SIGPIPE, SIGUSR1}) {
          SignalWatch watch("", nullptr, fd);
          kill(getpid(), sig);
          for (int i = 0; i < 1000 && watch.pending() == 0; ++i) usleep(1000);
          if (watch.pending() != sig) _exit(6);
        }
        _exit(7);
      },
      written);
  EXPECT_EQ(status, 7);
  EXPECT_LT(took, SignalWatch::kGraceSeconds);
}

}  // namespace
}  // namespace talverno::platform

namespace talverno::platform {
namespace {

// A fake machine: device nodes and kernel port folders under a temporary
// folder, and an opener that fails with the error given for each node.
struct FakePorts {
  std::filesystem::path root;
  std::map<std::string, int> errors;  // device -> errno; absent: it opens
  FakePorts() {
    std::string t = (std::filesystem::temp_directory_path() / "talverno-ports-XXXXXX").string();
    root = mkdtemp(t.data());
    std::filesystem::create_directories(root / "dev");
    std::filesystem::create_directories(root / "proc");
  }
  ~FakePorts() { std::filesystem::remove_all(root); }
  void port(int n, bool node, const std::string& baseAddr = "") {
    const std::string name = "parport" + std::to_string(n);
    if (node) std::ofstream(root / "dev" / name) << "";
    std::filesystem::create_directories(root / "proc" / name);
    if (!baseAddr.empty()) std::ofstream(root / "proc" / name / "base-addr") << baseAddr;
  }
  PortSystem system() const {
    PortSystem s;
    s.devices = root / "dev";
    s.procPorts = root / "proc";
    s.openPpdev = [this](const std::string& device) -> std::unique_ptr<PortDevice> {
      const auto it = errors.find(device);
      if (it != errors.end()) throw std::runtime_error(ppdevFailureMessage(device, it->second, "open"));
      return std::make_unique<SimPort>();  // stands for an opened port
    };
    return s;
  }
};

TEST(PortChoice, AutoUsesTheSimulatedBoardOnlyWithoutAnyPort) {
  struct Case {
    const char* machine;
    int error;           // 0: the port opens
    bool node = true;    // /dev/parport0 exists
    const char* result;  // the device used, or the fix said
  } cases[] = {
      {"a port that opens", 0, true, "/dev/parport0"},   {"not in group lp", EACCES, true, "group lp"},
      {"the port busy", EBUSY, true, "Another program"}, {"the printer driver holds it", ENXIO, true, "rmmod lp"},
      {"ppdev not loaded", 0, false, "modprobe ppdev"},
  };
  for (const auto& c : cases) {
    FakePorts fake;
    fake.port(0, c.node);
    if (c.error) fake.errors[(fake.root / "dev" / "parport0").string()] = c.error;
    if (c.error == 0 && c.node) {
      const PortChoice choice = choosePort("auto", fake.system());
      EXPECT_EQ(choice.name, (fake.root / "dev" / "parport0").string()) << c.machine;
      EXPECT_EQ(choice.notice, "") << c.machine;
      continue;
    }
    try {
      choosePort("auto", fake.system());
      ADD_FAILURE() << c.machine << ": the program would start";
    } catch (const PortUnavailable& e) {
      EXPECT_NE(std::string(e.what()).find(c.result), std::string::npos) << c.machine << ": " << e.what();
      EXPECT_NE(std::string(e.what()).find("--port=sim"), std::string::npos) << c.machine;
    }
  }
  FakePorts none;
  const PortChoice simulated = choosePort("auto", none.system());
  EXPECT_EQ(simulated.name, "motore simulato");
  EXPECT_NE(simulated.notice.find("no parallel port"), std::string::npos);
  EXPECT_EQ(choosePort("sim", none.system()).notice, "");
}

TEST(PortChoice, TheAddressIsThatOfThePortInUse) {
  FakePorts fake;
  fake.port(0, true, "888\t1912\n");
  fake.port(1, true, "53264\t53272\n");  // a PCIe card above 0x7FFF
  const PortChoice second = choosePort("ppdev:" + (fake.root / "dev" / "parport1").string(), fake.system());
  EXPECT_EQ(static_cast<std::uint16_t>(second.discovery()), 0xD010);
  const PortChoice first = choosePort("auto", fake.system());
  EXPECT_EQ(first.discovery(), 0x378);
}

}  // namespace
}  // namespace talverno::platform

namespace talverno::platform {
namespace {

TEST(TerminalCells, AGridTallerThanTheTerminalShowsAWindowAndItsLegend) {
  console::Frame f;
  f.rows = 30;
  f.display = console::Display::Graphics;
  for (int r : {1, 2, 26, 27, 29}) f.cell(r, 5).ch = 'x';  // the header, values, texts and the legend on row 29
  int top = 1;
  std::vector<int> rows = windowRows(f, 24, 2, top);
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows.front(), 1);
  EXPECT_EQ(rows[20], 21);
  EXPECT_EQ(rows[21], 26);            // a second key line in the bottom band keeps its line
  EXPECT_EQ(rows[22], 27);            // the prompt under the picture keeps its line
  EXPECT_EQ(rows.back(), 29);         // the legend on the last line
  rows = windowRows(f, 24, 25, top);  // a change low down moves the window just enough
  EXPECT_EQ(rows.front(), 5);
  EXPECT_EQ(rows[20], 25);
  EXPECT_EQ(rows[21], 26);
  EXPECT_EQ(rows[22], 27);
  EXPECT_EQ(rows.back(), 29);
  rows = windowRows(f, 24, 10, top);  // still in sight: the window stays
  EXPECT_EQ(rows.front(), 5);
  rows = windowRows(f, 24, 27, top);  // a prompt on its kept line: the window stays too
  EXPECT_EQ(rows.front(), 5);
  top = 1;
  rows = windowRows(f, 24, 27, top);
  EXPECT_EQ(rows.front(), 1);
  console::Frame page;  // a tall text page keeps only its legend apart
  page.rows = 43;
  for (int r : {1, 20, 40, 42}) page.cell(r, 5).ch = 'x';
  int pageTop = 1;
  rows = windowRows(page, 24, 40, pageTop);
  EXPECT_EQ(rows[22], 40);
  EXPECT_EQ(rows.back(), 42);
  console::Frame text;  // 25 rows whose last is blank fit 24 lines as they are
  text.cell(23, 1).ch = 'E';
  int textTop = 1;
  rows = windowRows(text, 24, 23, textTop);
  EXPECT_EQ(rows.size(), 24u);
  EXPECT_EQ(rows.back(), 24);
  rows = windowRows(f, 30, 27, top);  // enough lines: every row
  EXPECT_EQ(rows.size(), 30u);
  // A status row under the legend (the reference sensor's, row 30): the
  // legend, the prompt and the second key line all keep their lines.
  f.cell(30, 5).ch = 'x';
  top = 1;
  rows = windowRows(f, 24, 2, top);
  ASSERT_EQ(rows.size(), 24u);
  EXPECT_EQ(std::vector<int>(rows.end() - 4, rows.end()), (std::vector<int>{26, 27, 29, 30}));
}

}  // namespace
}  // namespace talverno::platform
