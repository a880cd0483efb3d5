// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// G on the positioning screen: the move to an angle typed, absolute from
// the readout's zero by the shorter way or relative with a sign.
#include <string_view>

#include "drive/DriveScale.hpp"

namespace talverno {

// Where G leaves the workpiece: the steps to move, and the reading.
struct AngleReached {
  long move = 0;       // steps, positive counter-clockwise
  double asked = 0;    // degrees from the zero, within a turn
  double reached = 0;  // degrees from the zero the steps make, signed as
                       // the steps from the zero, within a turn
};

// Why G refuses what was typed.
enum class AngleRefusal {
  None,
  NotAnAngle,
  SixtyOrMore,  // minutes or seconds of 60 or more
  BeyondATurn,  // more than 360 degrees either way
  Comma,        // a decimal comma: angles take the point
};

struct AngleAsked {
  AngleRefusal refusal = AngleRefusal::None;
  AngleReached move;  // when not refused
};

// The move to an angle typed as G takes it, from `fromZero` steps; the
// steps and angles are those the board makes on `scale`.
AngleAsked angleMove(std::string_view typed, long fromZero, const DriveScale& scale);

}  // namespace talverno
