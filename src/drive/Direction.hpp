// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The two choices a move makes on the board's lines: the sense here, the
// step mode the configuration's (config/MachineConfig.hpp).
#include "config/MachineConfig.hpp"

namespace talverno {

enum class Direction { Clockwise, CounterClockwise };

inline Direction opposite(Direction d) {
  return d == Direction::Clockwise ? Direction::CounterClockwise : Direction::Clockwise;
}

}  // namespace talverno
