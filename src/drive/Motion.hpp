// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The two choices a move makes on the board's lines.

namespace talverno {

enum class Direction { Clockwise, CounterClockwise };
enum class StepMode { Full, Half };

}  // namespace talverno
