// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// An acceleration ramp, planned before a move: the delay of each step, from
// startSeconds at the first step to the configured delay over `steps` steps
// at constant acceleration, and the same curve mirrored at the end.
#include <cmath>

namespace talverno {

struct Ramp {
  float startSeconds = 0;  // the delay of a move's first and last step; 0 = no ramp
  long steps = 0;          // steps from that delay to the configured one

  bool on(float timingSeconds) const { return steps > 0 && startSeconds > timingSeconds; }

  // The delay of step k (0-based) of a move of `count` steps at
  // `timingSeconds`. The speed at position x is sqrt(v0^2 + 2 a x), the
  // speed of constant acceleration a from v0 = 1/startSeconds to
  // 1/timingSeconds over `steps` steps; a move too short to reach full
  // speed turns back at its middle. A move of one step is not ramped.
  //
  //   delay  start ‾‾\__                    __/‾‾ start
  //                     \______________/          timingSeconds
  //          step 0     steps        count - steps     count - 1
  float delay(long k, long count, float timingSeconds) const {
    if (!on(timingSeconds) || count <= 1) return timingSeconds;
    const long fromEnd = count - 1 - k;
    const long x = k < fromEnd ? k : fromEnd;
    if (x >= steps) return timingSeconds;
    const double v0 = 1.0 / startSeconds, v1 = 1.0 / timingSeconds;
    const double a = (v1 * v1 - v0 * v0) / (2.0 * static_cast<double>(steps));
    return static_cast<float>(1.0 / std::sqrt(v0 * v0 + 2.0 * a * static_cast<double>(x)));
  }
};

}  // namespace talverno
