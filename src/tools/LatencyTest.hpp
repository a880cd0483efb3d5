// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// `--latency-test`: this machine's timing as the motor wait sees it (the
// same wait, the same scheduling, no port written), with a verdict.
#include <ostream>
#include <vector>

namespace talverno::platform {

struct LatencyVerdict {
  double median = 0, p999 = 0, max = 0;  // lateness of a half period's end, seconds, over all samples
  // The typical window: the median over the windows of each window's 99th
  // and 99.9th percentiles. The verdict and the delay come from the 99th:
  // the few late wake-ups a second that set a second's 99.9th percentile
  // come and go with the host of a virtual machine, so that it moved the
  // delay of identical runs; the 99th did not.
  double typicalP99 = 0, typicalP999 = 0;
  int windows = 0;
  long stalls = 0;                   // samples over 1 ms late: the machine's own stalls
  const char* verdict = "";          // on LinuxCNC's scale: under 20 us very good, under 50 usable
  int shortestDelayDenominator = 0;  // 1/N s, the shortest delay that keeps to 5%; 0 when none
  double shortestDelaySeconds = 0;
};

// The figures and verdict for lateness samples (seconds) taken in order,
// `perWindow` samples a window (the last, shorter window counted as one).
LatencyVerdict judgeLateness(std::vector<double> lateness, std::size_t perWindow);

// Runs the probe for `seconds`, with progress on `out`; returns 0.
// `progress`: a count of the seconds on one line, rewritten (for a terminal).
// Every line written is folded to 79 columns.
int runLatencyTest(double seconds, std::ostream& out, bool progress);

}  // namespace talverno::platform
