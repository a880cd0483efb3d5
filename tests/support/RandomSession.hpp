// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Seeded random sessions of the real screens, headless on the virtual clock
// with the simulated board: keys pressed at random, also at random moments
// of the motor moves, and after every move a check that the position the
// program shows is where the motor really is. A seed replays its session.
#include <cstdint>
#include <string>
#include <vector>

namespace talverno::testing {

struct PositionCase {
  std::string name;      // "48 mezzo passo 2.5", ...
  std::string tavBytes;  // the configuration loaded as m.tav
  std::string iniBytes = {};  // its settings as m.ini, none when empty
};

// Full and half step; ratios 1, 2.5, 30, 90, 0.5; a gear train of 49:24;
// a 90:1 worm table of 36000 steps a turn; a table with a reference sensor
// (on a board that loses no step, so that it never stops).
const std::vector<PositionCase>& positionCases();

struct RandomSessionOutcome {
  bool passed = true;
  std::string failure;  // what did not match, with the screen it was on
  long keys = 0;        // keys pressed
  long checks = 0;      // positions compared
};

// Runs one session of about `keyBudget` keys, then F10.
RandomSessionOutcome runRandomSession(std::uint64_t seed, const PositionCase& machine, int keyBudget);

}  // namespace talverno::testing
