// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/Clocks.hpp"

#include <sys/prctl.h>
#include <time.h>

#include <cerrno>

namespace talverno::platform {

// Sleeps to absolute deadlines counted in seconds from the clock's construction, with the thread's
// timer slack cut to 1 ns.
RealClock::RealClock() { prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL); }

void RealClock::sleepUntil(double t) {
  const auto target =
      start_ + std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(t));
  const auto sinceEpoch = std::chrono::duration_cast<std::chrono::nanoseconds>(target.time_since_epoch()).count();
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(sinceEpoch / 1'000'000'000);
  ts.tv_nsec = static_cast<long>(sinceEpoch % 1'000'000'000);
  // The deadline is absolute, so a sleep resumed after a signal still ends at the same moment.
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace talverno::platform
