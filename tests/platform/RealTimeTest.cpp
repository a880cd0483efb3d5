// SPDX-License-Identifier: GPL-2.0-or-later
// Motor moves on the real clock run under SCHED_FIFO with the memory locked
// where the process may, and say how to allow it where it may not; the
// latency probe measures the same wait.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "support/SessionRunner.hpp"
#include "tools/LatencyTest.hpp"

namespace talverno::testing {
namespace {

// Field `n` (1-based, as in proc(5)) of /proc/PID/stat.
long statField(long pid, int n) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  for (int i = 3; fields >> field; ++i)
    if (i == n) return std::stol(field);
  return -1;
}

// A "VmLck:" or "VmRSS:" figure of /proc/PID/status, in kB.
long statusKilobytes(long pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  return -1;
}
long lockedKilobytes(long pid) { return statusKilobytes(pid, "VmLck:"); }

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Whether this machine lets this process use SCHED_FIFO (a container may
// refuse it even to root), tried on a thread of its own.
bool fifoAllowed() {
  bool allowed = false;
  std::thread probe([&allowed] {
    sched_param p{};
    p.sched_priority = 1;
    allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
  });
  probe.join();
  return allowed;
}

TEST(RealTimeMoves, AMoveRunsUnderFifoAndAtNormalPriorityBetweenMoves) {
  if (geteuid() != 0 || !fifoAllowed())
    GTEST_SKIP() << "this process may not use SCHED_FIFO; run the suite as root, with CAP_SYS_NICE, to test it";
  Session s;
  // The test revolution at 1/32 s a step lasts about six seconds.
  const long pid = s.startInBackground("S 2 <snap calibration> <wait 1.5> T <snap accept>");
  ASSERT_GT(pid, 0);
  constexpr int kFifo = 1, kOther = 0;
  long before = -1, residentBefore = -1;
  for (int i = 0; i < 200 && before < 0; ++i) {  // at the calibration screen, before T
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    if (std::ifstream(s.snapDir() / "calibration.txt")) {
      before = statField(pid, 41);
      residentBefore = statusKilobytes(pid, "VmRSS:");
    }
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  const long during = statField(pid, 41);
  const long locked = lockedKilobytes(pid);
  // After the move (at the acceptance question): nothing stays locked, and
  // the resident memory is what it was within a few MB.
  for (int i = 0; i < 400 && !std::ifstream(s.snapDir() / "accept.txt"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  const long lockedAfter = lockedKilobytes(pid);
  const long residentAfter = statusKilobytes(pid, "VmRSS:");
  kill(static_cast<pid_t>(pid), SIGTERM);
  s.collect();
  EXPECT_EQ(before, kOther);
  EXPECT_EQ(during, kFifo);
  if (!kSanitized) {
    EXPECT_GT(locked, 0);  // sanitizer shadow memory cannot be locked: left unlocked there
  }
  EXPECT_EQ(lockedAfter, 0);
  EXPECT_LT(residentAfter - residentBefore, 8 * 1024)
      << residentBefore << " kB before, " << residentAfter << " kB after";
}

TEST(RealTimeMoves, RefusedItSaysOnceHowToAllowIt) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the program as another user";
  Session s;
  ASSERT_EQ(std::system(("chmod 777 '" + s.dir().string() + "'").c_str()), 0);
  // The build tree may lie in a folder only root can enter (a clone in
  // /root): nobody runs a copy in the session's own folder.
  const std::filesystem::path copy = s.dir() / "talverno";
  std::filesystem::copy_file(s.binary(), copy);
  std::filesystem::permissions(copy, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                         std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                         std::filesystem::perms::others_exec);
  s.useBinary(copy);
  // As nobody, with no RLIMIT_RTPRIO: a short test revolution, then the key script runs out.
  const int status =
      s.run("S 2 R R R R T", "--clock=real", "ulimit -r 0; setpriv --reuid=65534 --regid=65534 --clear-groups env ");
  EXPECT_EQ(status, 3);
  const std::string err = s.stderrText();
  EXPECT_NE(err.find("real-time scheduling was refused"), std::string::npos) << err;
  EXPECT_NE(err.find("/etc/security/limits.d/"), std::string::npos) << err;
  EXPECT_EQ(err.find("refused"), err.rfind("refused")) << "said more than once:\n" << err;
}

// Ten windows of 1000 samples: 2 us each but for 2% at `tail` and, every
// window, two late wake-ups of 900 us. Those set each window's 99.9th
// percentile and one stall of 3 ms in the fifth window sets the worst case;
// neither moves the verdict, which is the 99th percentile's.
TEST(LatencyTest, JudgesTheTypicalSecondOnLinuxCncsScaleAndReportsStallsBeside) {
  constexpr double kRare = 900e-6;
  struct Case {
    double tail;
    const char* verdict;
    int denominator;  // 1/N s; 0 for none
  } cases[] = {{10e-6, "very good", 512},
               {30e-6, "usable", 512},
               {60e-6, "poor", 256},
               {80e-6, "poor", 256},
               {4e-3, "unusable for software steps", 4},
               {30e-3, "unusable for software steps", 0}};
  for (const Case& c : cases) {
    for (const bool stall : {false, true}) {
      std::vector<double> lateness;
      for (int w = 0; w < 10; ++w)
        for (int i = 0; i < 1000; ++i) lateness.push_back(i % 50 == 7 ? c.tail : i % 500 == 9 ? kRare : 2e-6);
      if (stall) lateness[4500] = 3e-3;
      const platform::LatencyVerdict v = platform::judgeLateness(lateness, 1000);
      EXPECT_EQ(v.windows, 10);
      EXPECT_DOUBLE_EQ(v.typicalP99, c.tail) << c.tail;
      EXPECT_DOUBLE_EQ(v.typicalP999, std::max(kRare, c.tail)) << c.tail;
      EXPECT_STREQ(v.verdict, c.verdict) << c.tail;
      EXPECT_EQ(v.shortestDelayDenominator, c.denominator) << c.tail << (stall ? " with a stall" : "");
      EXPECT_EQ(v.stalls, (c.tail > 1e-3 ? 200 : 0) + (stall ? 1 : 0)) << c.tail;
      EXPECT_DOUBLE_EQ(v.max, std::max({stall ? 3e-3 : 0.0, kRare, c.tail}));
    }
  }
}

TEST(LatencyTest, RunsForTheSecondsAskedAndPrintsAVerdict) {
  const auto start = std::chrono::steady_clock::now();
  const std::string raw = commandOutput("'" TALVERNO_BINARY "' --latency-test=2; echo \"status $?\"");
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  // Into a file or a pipe: no progress line rewritten with returns, and every
  // line within 79 columns; read below as one text.
  EXPECT_EQ(raw.find('\r'), std::string::npos) << raw;
  std::istringstream lines(raw);
  for (std::string line; std::getline(lines, line);) EXPECT_LE(line.size(), 79u) << line;
  std::string out = raw;
  std::replace(out.begin(), out.end(), '\n', ' ');
  EXPECT_NE(out.find("half periods measured"), std::string::npos) << out;
  // The scale judges the raw wake-up; what the motor's wait leaves is said beside it.
  EXPECT_NE(out.find("Verdict on the raw wake-up's typical 99th percentile (LinuxCNC's scale: under 20 us very good, "
                     "under 50 us usable, under 100 us poor): "),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("The motor's wait, which spins a margin before each deadline: median "), std::string::npos) << out;
  EXPECT_NE(out.find("Typical second (median of 2 one-second windows): 99th percentile "), std::string::npos) << out;
  EXPECT_NE(out.find("status 0"), std::string::npos) << out;
  EXPECT_GE(took, 2.0);
  EXPECT_LT(took, 6.0);
  EXPECT_NE(commandOutput("'" TALVERNO_BINARY "' --latency-test=0 2>&1; echo \"status $?\"").find("status 2"),
            std::string::npos);
}

}  // namespace
}  // namespace talverno::testing
