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
// (`fromReference`: its steps from G's reference).
void showMoveStopped(Session& s, long fromReference);
// G's help page, back to positioning.
Screen angleHelp(Session& s);

}  // namespace talverno
