// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Virtual time for scripted runs and tests: a tiny fixed quantum per check
// point, and a jump straight to a wait's deadline.
#include "console/Console.hpp"

namespace talverno::console {

class VirtualClock : public Clock {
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

}  // namespace talverno::console
