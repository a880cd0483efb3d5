// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// `--latency-test`: this machine's timing as the motor wait sees it (the
// same wait, the same scheduling, no port written), with a verdict.
#include <ostream>
#include <vector>

namespace talverno::platform {

struct LatencyVerdict {
  double median = 0, p999 = 0, max = 0;  // lateness of a half period's end, seconds
  const char* verdict = "";              // in LinuxCNC's terms
  int shortestDelayDenominator = 0;      // 1/N s, the shortest delay that keeps to 5%; 0 when none
  double shortestDelaySeconds = 0;
};

// The figures and verdict for a set of lateness samples (seconds).
LatencyVerdict judgeLateness(std::vector<double> lateness);

// Runs the probe for `seconds`, with progress on `out`; returns 0.
int runLatencyTest(double seconds, std::ostream& out);

}  // namespace talverno::platform
