// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The positioning screen's own keys beyond the arrows: G goes to an angle,
// where a stopped move left the workpiece.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "division/AngleMove.hpp"
#include "session/Screen.hpp"

namespace talverno {

struct Session;

// G's entry on row 28 (F1 there is its help, `help` again after it).
std::string askAngle(Session& s, ScreenBody help);
// The angle reached and its difference from the one asked, on row 28.
void showAngleReached(Session& s, const AngleReached& r);
// Where a move cut short by the stop key left the workpiece, on row 28
// (`fromZero`: its steps from the readout's zero).
void showMoveStopped(Session& s, long fromZero);
// Why G refused what was typed, with it, on row 28.
void showAngleRefused(Session& s, AngleRefusal why, std::string_view typed);
// G's help page, back to positioning.
Screen angleHelp(Session& s);

}  // namespace talverno
