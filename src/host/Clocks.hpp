// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The real monotonic clock (the virtual one is the console's: console/VirtualClock.hpp).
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

}  // namespace talverno::platform
