// SPDX-License-Identifier: GPL-2.0-or-later
#include "drive/BacklashTakeUp.hpp"

#include <algorithm>
#include <cmath>

namespace talverno {

std::vector<MotorMove> BacklashTakeUp::plan(Direction direction, long workSteps, Direction approach) {
  if (workSteps <= 0) return {};
  if (lash_ == 0) {
    bearing_ = side(direction);  // followed even without take-up, for when it is turned on
    return {{direction, workSteps}};
  }
  long first = workSteps + lashBefore(direction);
  bearing_ = side(direction);
  if (direction == approach) return {{direction, first}};
  // Past the target by the lash, then back: the lash taken up and the lash turned.
  first += lash_;
  bearing_ = side(approach);
  return {{direction, first}, {approach, 2 * lash_}};
}

std::vector<MotorMove> BacklashTakeUp::preload(Direction approach) {
  if (lash_ == 0) return {};
  bearing_ = side(approach);
  return {{opposite(approach), lash_}, {approach, lash_}};
}

std::vector<MotorMove> BacklashTakeUp::takeUp(Direction approach) {
  if (lash_ == 0 || bearing_ == side(approach)) return {};
  const long steps = lashBefore(approach);
  bearing_ = side(approach);
  return {{approach, steps}};
}

void BacklashTakeUp::setBetween(Direction direction, long taken) {
  if (taken >= lash_) {
    bearing_ = side(direction);
  } else if (taken <= 0) {
    bearing_ = side(opposite(direction));
  } else {
    bearing_ = Bearing::Between;
    towards_ = direction;
    taken_ = taken;
  }
}

long BacklashTakeUp::lashBefore(Direction direction) const {
  if (lash_ == 0 || bearing_ == side(direction)) return 0;
  if (bearing_ == Bearing::Between)
    return std::max(0L, towards_ == direction ? lash_ - taken_ : std::min(taken_, lash_));
  return lash_;
}

long lashSteps(double backlashDegrees, std::int32_t stepsPerTurn) {
  if (!(backlashDegrees > 0) || stepsPerTurn <= 0) return 0;
  // A millionth of a step below a whole number counts as that number.
  return static_cast<long>(std::ceil(backlashDegrees * stepsPerTurn / 360.0 - 1e-6));
}

}  // namespace talverno
