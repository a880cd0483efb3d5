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
  std::string name;           // "48 mezzo passo 2.5", ...
  std::string tavBytes;       // the configuration loaded as m.tav
  std::string iniBytes = {};  // its settings as m.ini, none when empty
  // The simulated board: its gears' lash (none: a perfect table), the
  // sensor's half width, and steps the table misses in one move.
  long simBacklash = -1;
  long simSensor = 1;
  long simSlipSteps = 0, simSlipMove = 0;
};

// Full and half step; ratios 1, 2.5, 30, 90, 0.5; a gear train of 49:24;
// a 90:1 worm table of 36000 steps a turn; tables with reference sensors of
// several widths, both approaches, lash taken up or not: on boards that
// lose no step (the sensor never stops them) and on boards that miss one
// step more than the tolerance in one move (a run started on the
// reference that comes back to it after the slip has said so).
const std::vector<PositionCase>& positionCases();

struct RandomSessionOutcome {
  bool passed = true;
  std::string failure;                 // what did not match, with the screen it was on
  long keys = 0;                       // keys pressed
  long checks = 0;                     // positions compared
  long lostSteps = 0;                  // times the sensor said steps were lost (on a table that missed some)
  long slipsInRunsOnTheReference = 0;  // of those, in a run started on the sensor's reference
  bool slipped = false;                // the table missed its steps
};

// Runs one session of about `keyBudget` keys, then F10.
RandomSessionOutcome runRandomSession(std::uint64_t seed, const PositionCase& machine, int keyBudget);

}  // namespace talverno::testing
