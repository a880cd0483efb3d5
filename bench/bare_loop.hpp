// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the benches measure the program against: the motor's wait (sleep to
// the spin margin, spin the rest) with nothing around it, and the error of
// the half periods between timed writes.
#include <cstddef>
#include <vector>

#include "host/Clocks.hpp"

namespace talverno::bench {

struct Figures {
  double median = 0, p99 = 0, p999 = 0, max = 0;  // half-period error, microseconds
  double periodRatio = 0;                         // mean step period / timingSeconds
  double cpu = 0;                                 // share of one core used
  double cpuSeconds = 0;                          // CPU time used
  double presentsPerSecond = -1;                  // frames presented a second (-1: none counted)
};

// User and system CPU seconds of this process so far.
double cpuSeconds();

// Errors of the half periods between consecutive writes from `first` to `last`.
Figures figuresOf(const std::vector<double>& times, std::size_t first, std::size_t last, double timing);

// `halfPeriods` half periods of `timing` / 2 seconds, under SCHED_FIFO when
// `fifo` (and back to normal after).
Figures bareLoop(platform::RealClock& clock, bool fifo, float timing, int halfPeriods);

}  // namespace talverno::bench
