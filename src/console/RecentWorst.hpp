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

  void add(double sample) {
    worst_ = std::max(worst_ * decay_, sample);
    last_ = sample;
    recent_[at_] = sample;
    at_ = (at_ + 1) % kRecent;
    filled_ = std::min(filled_ + 1, kRecent);
  }
  // Forgets a part of the worst without a sample, down to the last one:
  // for an estimate that stops its own measurement (a present skipped as
  // too dear is never timed), so that an outlier or a first guess gives way
  // to what the samples since say, and a cost that really is high stays.
  void ease(double kept) { worst_ = std::max(last_, worst_ * kept); }
  // Down to the least of the last few samples at once: one outlier (an X
  // server busy once) costs one skip, a cost that stays high stays.
  void easePastOutlier() {
    double least = filled_ == 0 ? worst_ : recent_[0];
    for (int i = 1; i < filled_; ++i) least = std::min(least, recent_[i]);
    worst_ = std::min(worst_, least);
  }
  double value() const { return std::clamp(worst_, floor_, ceiling_); }

 private:
  double worst_, floor_, ceiling_, decay_;
  double last_ = 0;  // the last sample; none yet: the initial value is a guess
  static constexpr int kRecent = 4;
  double recent_[kRecent] = {};
  int at_ = 0;      // where the next sample goes
  int filled_ = 0;  // samples in recent_
};

}  // namespace talverno::console
