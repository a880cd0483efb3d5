// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The real monotonic clock and the virtual clock of headless runs.
#include <chrono>

#include "console/Console.hpp"

namespace talverno::platform {

class RealClock : public console::Clock {
 public:
  double now() const override {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
  }

 private:
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

// Advances a tiny quantum per check point and jumps to deadlines.
class VirtualClock : public console::Clock {
 public:
  static constexpr double kQuantum = 1e-6;  // seconds per check point
  double now() const override { return now_; }
  void tick() override { now_ += kQuantum; }
  void jumpTo(double t) {
    if (t > now_) now_ = t;
  }

 private:
  double now_ = 0;
};

}  // namespace talverno::platform
