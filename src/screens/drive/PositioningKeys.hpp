// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The positioning screen's own keys beyond the arrows: G goes to an angle,
// R finds the reference sensor.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "session/Screen.hpp"

namespace talverno {

struct Session;

// Where G leaves the workpiece: steps from the zero, and the reading.
struct AngleReached {
  long move = 0;       // steps, positive counter-clockwise
  double asked = 0;    // degrees from the reference, within a turn
  double reached = 0;  // degrees from the reference, within a turn
};

// The move to an angle typed as G takes it: absolute from the reference by
// the shorter way, or relative with a sign; nullopt when not an angle.
std::optional<AngleReached> angleMove(std::string_view typed, long fromReference, std::int32_t stepsPerTurn);
// G's entry on row 28 (F1 there is its help, `help` again after it).
std::string askAngle(Session& s, ScreenBody help);
// The angle reached and its difference from the one asked, on row 28.
void showAngleReached(Session& s, const AngleReached& r);
// Where a move cut short by the stop key left the workpiece, on row 28
// (`fromReference`: its steps from G's reference).
void showMoveStopped(Session& s, long fromReference);
// G's help page, back to positioning.
Screen angleHelp(Session& s);

}  // namespace talverno
