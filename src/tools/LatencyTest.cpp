// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/LatencyTest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include "console/Console.hpp"
#include "console/ExitStatus.hpp"
#include "host/Clocks.hpp"
#include "host/RealTimeMoves.hpp"

namespace talverno::platform {
namespace {

// The calibration screen's delays, from the shortest: 1/512 ... 1 s.
constexpr int kDelayDenominators[] = {512, 256, 128, 64, 32, 16, 8, 4, 2, 1};
// A half period is therefore 1/1024 s, about 977 us. Since the loop below alternates the two
// waits, a second yields about 512 samples of each kind.
constexpr double kProbeTiming = 1.0 / 512;  // half periods of the shortest delay
constexpr std::size_t kColumns = 79;        // the report's lines, for an 80-column terminal

// A front end with nothing to show and no input: the wait alone.
class NoFrontEnd : public console::FrontEnd {
 public:
  void pump(console::Console&) override {}
  // Does not sleep here, unlike the port check's front end, so no sleep of a front end's own adds
  // to the lateness measured.
  void idle(console::Console&, double, console::IdleKind) override {}
  void beep() override {}
};

// Seconds as microseconds to one decimal: 0.0000123 gives "12.3 us".
std::string micro(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  return text;
}

}  // namespace

namespace {

// Takes its own copy, so that the sort leaves the caller's samples in time order, on which the
// windows of judgeLateness depend. The result is a sample, never an interpolation: of 512 values,
// 0.99 picks index 506 and 0.999 index 511, which is the largest. There must be at least one
// value.
double percentile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

}  // namespace

// Takes percentiles twice: first inside each window, then the median of those over the windows, so
// that one bad second cannot set the verdict. The median, p999 and max fields ignore the windows
// and cover every sample.
LatencyVerdict judgeLateness(std::vector<double> lateness, std::size_t perWindow) {
  LatencyVerdict v;
  // percentile has nothing to pick from without samples; the figures then stay zero and the
  // verdict empty.
  if (lateness.empty()) return v;
  // A step of zero would keep the loop below from advancing, so zero means one window over
  // everything.
  if (perWindow == 0) perWindow = lateness.size();
  std::vector<double> windowP99, windowP999;
  for (std::size_t from = 0; from < lateness.size(); from += perWindow) {
    const auto begin = lateness.begin() + static_cast<std::ptrdiff_t>(from);
    // The cut at the end lets the last window be short: 1100 samples at 512 a window give 512, 512
    // and 76, and the 76 weigh as much as a full window.
    const auto end = lateness.begin() + static_cast<std::ptrdiff_t>(std::min(lateness.size(), from + perWindow));
    const std::vector<double> window(begin, end);
    windowP99.push_back(percentile(window, 0.99));
    windowP999.push_back(percentile(window, 0.999));
  }
  v.windows = static_cast<int>(windowP999.size());
  // With an even number of windows this takes the upper of the two middle ones, index 5 of 10.
  v.typicalP99 = percentile(windowP99, 0.5);
  v.typicalP999 = percentile(windowP999, 0.5);
  v.stalls = std::count_if(lateness.begin(), lateness.end(), [](double l) { return l > 1e-3; });
  v.median = percentile(lateness, 0.5);
  v.p999 = percentile(lateness, 0.999);
  v.max = *std::max_element(lateness.begin(), lateness.end());
  // LinuxCNC's scale for a base thread's jitter.
  const double j = v.typicalP99;
  // The limits are strict: exactly 20 us is already "usable".
  v.verdict = j < 20e-6 ? "very good" : j < 50e-6 ? "usable" : j < 100e-6 ? "poor" : "unusable for software steps";
  // The delays run from the shortest, so the first that passes is the answer. Half of 1/512 s is
  // 977 us and 5% of that 48.8 us; at 1/256 s the limit is 97.7 us. A lateness of 60 us thus gives
  // 256. If even 1 s fails, the denominator stays 0.
  for (int n : kDelayDenominators)
    if (j < 0.05 * (1.0 / n) / 2) {
      v.shortestDelayDenominator = n;
      v.shortestDelaySeconds = 1.0 / n;
      break;
    }
  return v;
}

// Each line of `text` folded at its blanks to at most `width` columns.
static std::string folded(const std::string& text, std::size_t width) {
  std::istringstream lines(text);
  std::string out;
  for (std::string line; std::getline(lines, line);) {
    std::string row;
    std::istringstream words(line);
    for (std::string word; words >> word;) {
      // The 1 is the blank before the word. A word wider than `width` is not cut: it gets a row to
      // itself and overruns.
      if (!row.empty() && row.size() + 1 + word.size() > width) {
        out += row + "\n";
        row.clear();
      }
      row += (row.empty() ? "" : " ") + word;
    }
    // Also ends a last line that had no line end, as the heading below has none, and keeps an
    // empty line empty.
    out += row + "\n";
  }
  return out;
}

int runLatencyTest(double seconds, std::ostream& out, bool progress) {
  RealClock clock;
  NoFrontEnd frontEnd;
  console::Console console(clock, frontEnd, nullptr);
  RealTimeMoves realTime;
  // The probe runs as a move, between beginMove and endMove, with this priority object set
  // beforehand; the report asks it afterwards what was granted.
  console.setMovePriority(&realTime);
  std::ostringstream heading;
  heading << "Measuring this machine's step timing for " << seconds
          << " s: half periods of 1/512 s, one in two a plain sleep to its deadline (the raw wake-up, as cyclictest "
             "measures it), the other with the motor's own wait; no port written.";
  out << folded(heading.str(), kColumns) << std::flush;
  std::vector<double> lateness, raw;
  // Each list gets one sample every 1/512 s, so 10 s reserve 5136 places. Reserving now keeps the
  // lists from being reallocated, and their samples copied, inside the timed loop.
  lateness.reserve(static_cast<std::size_t>(seconds / kProbeTiming) + 16);
  raw.reserve(lateness.capacity());
  console.beginMove();
  const double start = clock.now();
  double since = start, nextReport = start + 1;
  for (bool plain = true; since - start < seconds; plain = !plain) {
    // Counted from the actual last wake-up, not from a fixed schedule, so one late sample does not
    // make the next ones late. Storing and reporting use up part of this half period instead of
    // counting as lateness.
    const double deadline = since + kProbeTiming / 2;
    if (plain)
      clock.sleepUntil(deadline);
    else
      console.waitUntil(deadline);
    since = clock.now();
    (plain ? raw : lateness).push_back(since - deadline);
    if (progress && since >= nextReport) {
      out << "\r" << static_cast<int>(since - start) << " of " << seconds << " s" << std::flush;
      nextReport += 1;
    }
  }
  console.endMove();
  // One window a second: the verdicts are the typical second's, not the
  // worst sample's. LinuxCNC's scale is one for the raw wake-up; the
  // shortest delay is the motor wait's, which spins what the sleeps miss.
  const std::size_t perSecond = static_cast<std::size_t>(1.0 / kProbeTiming);
  const LatencyVerdict wake = judgeLateness(raw, perSecond);
  const LatencyVerdict v = judgeLateness(lateness, perSecond);
  // Back to the start of the line, so that the report overwrites the seconds count.
  if (progress) out << "\r";
  std::ostringstream result;
  result
      << raw.size() + lateness.size() << " half periods measured"
      << (realTime.granted() ? " under real-time scheduling (SCHED_FIFO)" : " at normal priority") << ".\n"
      << "Raw wake-up: median " << micro(wake.median) << ", 99.9th percentile " << micro(wake.p999) << ", maximum "
      << micro(wake.max) << "; typical second (median of " << wake.windows << " one-second windows): 99th percentile "
      << micro(wake.typicalP99) << ".\n"
      << "Verdict on the raw wake-up's typical 99th percentile (LinuxCNC's scale: under 20 us very good, under 50 us "
         "usable, under 100 us poor): "
      << wake.verdict << ".\n"
      << "The motor's wait, which spins a margin before each deadline: median " << micro(v.median)
      << ", 99.9th percentile " << micro(v.p999) << ", maximum " << micro(v.max) << ".\n"
      << "Typical second (median of " << v.windows << " one-second windows): 99th percentile " << micro(v.typicalP99)
      << ", 99.9th percentile " << micro(v.typicalP999) << "; on the same scale: " << v.verdict << ".\n";
  if (v.shortestDelayDenominator)
    result << "Shortest delay of the calibration whose half periods, 99 in 100 in the typical second, end within 5% of "
              "their length: 1/"
           << v.shortestDelayDenominator << " s.\n";
  else
    result
        << "Even at the longest delay of the calibration (1 s), more than 1 half period in 100 ends later than 5% of "
           "its length.\n";
  // These are the stalls met by the motor's wait; those of the plain sleeps show in their own
  // maximum.
  if (v.stalls > 0)
    result << "The worst case, " << micro(v.max) << ", came from " << v.stalls << " stall" << (v.stalls == 1 ? "" : "s")
           << " of more than 1 ms: the whole machine paused (a virtual machine's host, power saving, firmware), as any "
              "program's loop would see; a step made then is late by that much whatever the delay.\n";
  // Drops the ten characters of the program's name and blank, which the advice must therefore
  // begin with.
  if (!realTime.advice().empty()) result << realTime.advice().substr(std::string("talverno: ").size()) << "\n";
  out << folded(result.str(), kColumns);
  return exitCode(ExitStatus::Done);
}

}  // namespace talverno::platform
