// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/flow/ScreenTable.hpp"

#include <algorithm>
#include <stdexcept>

#include "session/Screens.hpp"

namespace talverno {

// Gathers the screens of all the folders into one table, in which runScreens looks up each
// screen's name, entry traps and body before running it.
std::vector<ScreenSpec> screenTable() {
  std::vector<ScreenSpec> table;
  for (std::span<const ScreenSpec> folder :
       {flowScreens(), calibrationScreens(), reducerScreens(), configScreens(), driveScreens(), backlashScreens(),
        rotationScreens(), signalScreens(), divisionScreens(), programScreens(), gearScreens(), manualScreens()})
    table.insert(table.end(), folder.begin(), folder.end());
  return table;
}

const ScreenSpec& specOf(std::span<const ScreenSpec> table, Screen screen) {
  // A screen is known by its body function, so two entries with one body would always give the
  // first.
  const auto found =
      std::find_if(table.begin(), table.end(), [&](const ScreenSpec& spec) { return spec.body == screen.body(); });
  // runScreens has no handler for logic_error, so a screen left out of its folder's list stops the
  // program.
  if (found == table.end()) throw std::logic_error("a screen was entered that is not in the screen table");
  // The reference points into the caller's table, which must outlive it.
  return *found;
}

}  // namespace talverno
