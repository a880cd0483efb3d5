// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// G on the positioning screen: the move to an angle typed, absolute from
// the reference by the shorter way or relative with a sign.
#include <cstdint>
#include <optional>
#include <string_view>

namespace talverno {

// Where G leaves the workpiece: the steps to move, and the reading.
struct AngleReached {
  long move = 0;       // steps, positive counter-clockwise
  double asked = 0;    // degrees from the reference, within a turn
  double reached = 0;  // degrees from the reference, within a turn
};

// The move to an angle typed as G takes it, from `fromReference` steps of
// a turn of `stepsPerTurn`; nullopt when not an angle.
std::optional<AngleReached> angleMove(std::string_view typed, long fromReference, std::int32_t stepsPerTurn);

}  // namespace talverno
