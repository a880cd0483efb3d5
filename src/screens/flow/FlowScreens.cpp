// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up, menus, notices and end screens, with their traps.
#include "session/Screens.hpp"

namespace talverno {

using console::TrapKey;

std::span<const ScreenSpec> flowScreens() {
  static constexpr TrapPolicy kMenu = kTraps.allOff().on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"start-up", startUp, kTraps.allOff()},
      {"introduction", introduction, kMenu},  // F10 once the port is known
      {"configuration menu", configurationMenu, kMenu},
      {"unipolar notice", unipolarNotice, kMenu},
      {"save question", saveQuestion, kMenu},
      {"configuration-aborted notice", abortedNotice, kMenu},
      {"end screen", endScreen, kMenu},
      // F10 as the screen that failed had it.
      {"error screen", errorScreen, kTraps.off(TrapKey::F1).off(TrapKey::F2).off(TrapKey::F5)},
      {"closing title", exitProgram, kTraps.allOff()},
      {"calibration help", calibrationHelp,
       kMenu.on(TrapKey::F1, calibrationHelp).on(TrapKey::F5, calibrationWithDefaults)},
  };
  return kScreens;
}

}  // namespace talverno
