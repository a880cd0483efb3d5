// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The real monotonic clock and the virtual clock of headless runs.
#include <chrono>

#include "console/Console.hpp"

namespace talverno::platform {

class RealClock : public console::Clock {
 public:
  // Sets this thread's timer slack to its least, so that sleeps end when asked.
  RealClock();
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }
  // An absolute sleep on the monotonic clock (the steady clock's own).
  void sleepUntil(double t) override;

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Advances a tiny quantum per check point and jumps to deadlines.
class VirtualClock : public console::Clock {
 public:
  static constexpr double kQuantum = 1e-6;  // seconds per check point
  double now() const override { return now_; }
  void tick() override { now_ += kQuantum; }
  void sleepUntil(double t) override { jumpTo(t); }
  void jumpTo(double t) {
    if (t > now_) now_ = t;
  }

 private:
  double now_ = 0;
};

}  // namespace talverno::platform
