// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Backlash take-up, planned before a move: which side the gears bear on,
// and the motor moves that bring the workpiece where it must go with the
// gears bearing on the side it must be approached from. The step generator
// only makes the moves planned here.
#include <cstdint>
#include <vector>

#include "drive/Direction.hpp"

namespace talverno {

struct MotorMove {
  Direction direction;
  long steps;
};

class BacklashTakeUp {
 public:
  // Between: a move stopped inside its take-up left the gears part of the
  // way from one side to the other, by a known number of steps.
  enum class Bearing { Unknown, Clockwise, CounterClockwise, Between };

  // Steps of lash, 0 when take-up is off (then every plan is the move itself).
  long lashSteps() const { return lash_; }
  void setLash(long steps) { lash_ = steps < 0 ? 0 : steps; }
  Bearing bearing() const { return bearing_; }
  bool known() const { return lash_ == 0 || bearing_ != Bearing::Unknown; }
  // Forgets the bearing: a measurement left half-way leaves it uncertain.
  void forget() { bearing_ = Bearing::Unknown; }
  // The gears are known to bear on the side of `direction` (a measurement).
  void setBearing(Direction direction) { bearing_ = side(direction); }
  // The motor has turned `taken` steps of the lash towards `direction` and
  // stopped: the gears bear on that side once the whole lash is taken.
  void setBetween(Direction direction, long taken);
  // Motor steps of lash before the workpiece moves in `direction`: none when
  // the gears bear that way, the whole lash from the other side (or from
  // an unknown one), the rest of it from between.
  long lashBefore(Direction direction) const;

  // The moves that turn the workpiece `workSteps` steps in `direction` and
  // leave the gears bearing on `approach`: the lash first after a reversal,
  // and past the target by the lash and back when `direction` is not the
  // approach.
  std::vector<MotorMove> plan(Direction direction, long workSteps, Direction approach);
  // From an unknown bearing: the lash against the approach, then towards
  // it; the gears then bear on the approach side (the workpiece may have
  // moved by up to the lash, before any reference is taken).
  std::vector<MotorMove> preload(Direction approach);
  // The lash towards `approach` when the gears bear on the other side: the
  // motor turns, the workpiece does not.
  std::vector<MotorMove> takeUp(Direction approach);

 private:
  static Bearing side(Direction d) {
    return d == Direction::Clockwise ? Bearing::Clockwise : Bearing::CounterClockwise;
  }
  long lash_ = 0;
  Bearing bearing_ = Bearing::Unknown;
  Direction towards_ = Direction::CounterClockwise;  // Between: the side the gears are going to ...
  long taken_ = 0;                                   // ... and the lash steps already taken towards it
};

// Steps of lash for a backlash in workpiece degrees: rounded up to whole
// steps of a turn of `stepsPerTurn`.
long lashSteps(double backlashDegrees, std::int32_t stepsPerTurn);

}  // namespace talverno
