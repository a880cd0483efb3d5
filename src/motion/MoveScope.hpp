// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the motion's moves share inside the layer: the kinds of a move and
// the keys of a move for as long as it lives.
#include <limits>

#include "console/Console.hpp"
#include "motion/Motion.hpp"

namespace talverno::motion_detail {

inline bool stoppable(MoveKind kind) { return kind == MoveKind::Long || kind == MoveKind::LongIndex; }
inline bool indexing(MoveKind kind) { return kind == MoveKind::Index || kind == MoveKind::LongIndex; }
inline long sign(Direction d) { return d == Direction::CounterClockwise ? 1 : -1; }

// The far end of a move that ends on a key: its ramp down never comes.
inline constexpr long kEndless = std::numeric_limits<long>::max() / 2;
// Longer delays of a rotation wait after the step, for a key.
inline constexpr float kLongestStepSeconds = 0.1f;

// The keys of a move for as long as it lives, whatever way it is left.
class MoveScope {
 public:
  MoveScope(console::Console& console, MoveKind& kind, bool& stopAsked, MoveKind now)
      : console_(console), kind_(kind), before_(kind) {
    kind_ = now;
    stopAsked = false;
    console_.setRunIndexInMove(indexing(now));
  }
  ~MoveScope() {
    kind_ = before_;
    console_.setRunIndexInMove(indexing(before_));
  }
  MoveScope(const MoveScope&) = delete;
  MoveScope& operator=(const MoveScope&) = delete;

 private:
  console::Console& console_;
  MoveKind& kind_;
  MoveKind before_;
};

}  // namespace talverno::motion_detail
