// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/LatencyTest.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <string>

#include "console/Console.hpp"
#include "platform/Clocks.hpp"
#include "platform/RealTimeMoves.hpp"

namespace talverno::platform {
namespace {

// The calibration screen's delays, from the shortest: 1/512 ... 1 s.
constexpr int kDelayDenominators[] = {512, 256, 128, 64, 32, 16, 8, 4, 2, 1};
constexpr double kProbeTiming = 1.0 / 512;  // half periods of the shortest delay

// A front end with nothing to show and no input: the wait alone.
class NoFrontEnd : public console::FrontEnd {
 public:
  void pump(console::Console&) override {}
  void idle(console::Console&, double, console::IdleKind) override {}
  void beep() override {}
};

std::string micro(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f us", seconds * 1e6);
  return text;
}

}  // namespace

LatencyVerdict judgeLateness(std::vector<double> lateness) {
  LatencyVerdict v;
  if (lateness.empty()) return v;
  std::sort(lateness.begin(), lateness.end());
  const auto at = [&](double q) {
    return lateness[std::min(lateness.size() - 1, static_cast<std::size_t>(q * static_cast<double>(lateness.size())))];
  };
  v.median = at(0.5);
  v.p999 = at(0.999);
  v.max = lateness.back();
  // LinuxCNC's words for a base thread's worst jitter.
  v.verdict = v.max < 20e-6 ? "very good" : v.max < 50e-6 ? "good" : v.max < 100e-6 ? "usable" : "unusable for software steps";
  for (int n : kDelayDenominators)
    if (v.max < 0.05 * (1.0 / n) / 2) {
      v.shortestDelayDenominator = n;
      v.shortestDelaySeconds = 1.0 / n;
      break;
    }
  return v;
}

int runLatencyTest(double seconds, std::ostream& out) {
  RealClock clock;
  NoFrontEnd frontEnd;
  console::Console console(clock, frontEnd, nullptr);
  RealTimeMoves realTime;
  console.setMovePriority(&realTime);
  out << "Measuring this machine's step timing for " << seconds
      << " s: half periods of 1/512 s with the motor's own wait, no port written." << std::endl;
  std::vector<double> lateness;
  lateness.reserve(static_cast<std::size_t>(seconds / (kProbeTiming / 2)) + 16);
  console.beginMove();
  const double start = clock.now();
  double since = start, nextReport = start + 1;
  while (since - start < seconds) {
    const double deadline = since + kProbeTiming / 2;
    console.waitUntil(deadline);
    since = clock.now();
    lateness.push_back(since - deadline);
    if (since >= nextReport) {
      out << "\r" << static_cast<int>(since - start) << " of " << seconds << " s" << std::flush;
      nextReport += 1;
    }
  }
  console.endMove();
  const LatencyVerdict v = judgeLateness(lateness);
  out << "\r" << lateness.size() << " half periods measured"
      << (realTime.granted() ? " under real-time scheduling (SCHED_FIFO)" : " at normal priority") << ".\n"
      << "Lateness: median " << micro(v.median) << ", 99.9th percentile " << micro(v.p999) << ", maximum "
      << micro(v.max) << ".\n"
      << "Verdict (LinuxCNC's terms for the worst case): " << v.verdict << ".\n";
  if (v.shortestDelayDenominator)
    out << "Shortest delay of the calibration whose worst case stays under 5% of its half period: 1/"
        << v.shortestDelayDenominator << " s.\n";
  else
    out << "Even the longest delay of the calibration (1 s) has a worst case over 5% of its half period.\n";
  if (!realTime.advice().empty()) out << realTime.advice().substr(std::string("talverno: ").size()) << "\n";
  return 0;
}

}  // namespace talverno::platform
