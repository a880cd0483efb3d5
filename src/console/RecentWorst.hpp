// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The worst of recent samples, forgetting old ones slowly: a margin that
// follows what this machine really does (how late its sleeps end, how long a
// present takes), within fixed bounds.
#include <algorithm>

namespace talverno::console {

class RecentWorst {
 public:
  // `decay` is how much of the worst is kept at every sample; 0.999 forgets
  // half of an outlier in about 700 samples.
  RecentWorst(double initial, double floor, double ceiling, double decay = 0.999)
      : worst_(initial), floor_(floor), ceiling_(ceiling), decay_(decay) {}

  void add(double sample) { worst_ = std::max(worst_ * decay_, sample); }
  double value() const { return std::clamp(worst_, floor_, ceiling_); }

 private:
  double worst_, floor_, ceiling_, decay_;
};

}  // namespace talverno::console
