// SPDX-License-Identifier: GPL-2.0-or-later
#include "bare_loop.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>

#include "console/Console.hpp"

namespace talverno::bench {

// Times a loop that sleeps, then spins, and turns its timestamps into error figures. bareLoop
// takes a clock reading after each wait and hands the list to figuresOf, which compares every gap
// with half of `timing`. CPU use is the difference of two cpuSeconds readings, which cover all
// threads of the process.
double cpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// `last` must exceed `first`: with no gaps, the quantiles and back() have no element to read.
Figures figuresOf(const std::vector<double>& times, std::size_t first, std::size_t last, double timing) {
  std::vector<double> errors;
  for (std::size_t i = first + 1; i <= last; ++i)
    errors.push_back(std::fabs((times[i] - times[i - 1]) - timing / 2.0) * 1e6);
  std::sort(errors.begin(), errors.end());
  const auto at = [&](double q) {
    // With 2,000 sorted errors, q = 0.999 reads index 1998.
    return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
  };
  Figures f;
  f.median = at(0.5);
  f.p99 = at(0.99);
  f.p999 = at(0.999);
  f.max = errors.back();
  f.periodRatio = (times[last] - times[first]) / (static_cast<double>(last - first) / 2.0 * timing);
  return f;
}

Figures bareLoop(platform::RealClock& clock, bool fifo, float timing, int halfPeriods) {
  if (fifo) {
    sched_param p{};
    p.sched_priority = 50;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
  }
  console::RecentWorst lateness(100e-6, 0, 1e-3, 0.9998);  // as the console keeps it
  std::vector<double> times;
  const double cpu0 = cpuSeconds(), t0 = clock.now();
  double since = clock.now();
  times.push_back(since);
  for (int i = 0; i < halfPeriods; ++i) {
    const double deadline = since + timing / 2.0;
    const double wake = deadline - console::spinMargin(lateness, deadline - clock.now());
    // If the wake time has already passed, no lateness is recorded and the spin covers the wait.
    if (clock.now() < wake) {
      clock.sleepUntil(wake);
      lateness.add(std::max(0.0, clock.now() - wake));
    }
    while (clock.now() < deadline) {
    }
    // Counting from the actual time keeps one late wake-up from shortening the next half period.
    since = clock.now();
    times.push_back(since);
  }
  Figures f = figuresOf(times, 0, times.size() - 1, timing);
  f.cpuSeconds = cpuSeconds() - cpu0;
  f.cpu = f.cpuSeconds / (clock.now() - t0);
  const sched_param normal{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
  return f;
}

}  // namespace talverno::bench
