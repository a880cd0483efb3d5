// SPDX-License-Identifier: GPL-2.0-or-later
// The motor calibration screen: step mode, direction, delay and steps per
// revolution, tried with the test revolution.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/calibration/TestRevolution.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// Each pass draws the settings held in the session's configuration, waits for one key, applies it
// and returns the same screen, so that the next pass shows the new value. The keys change the
// configuration directly, so Esc leaves with the changes already made. T runs the test revolution
// and asks for a verdict: S goes on to the save question, N comes back here. Help, defaults and
// exit are not handled in the key tests but by the traps in the screen table.
const char* stepTypeLabel(std::int16_t choice) {
  return choice == 2 ? console::N_("1/2 passo  ") : console::N_("1 passo    ");
}
const char* directionLabel(std::int16_t choice) {
  return choice == 2 ? console::N_("antiorario ") : console::N_("orario     ");
}

// Goes through the unsigned 16-bit type first, so that a negative value is not sign-extended: -1
// gives FFFF, four digits that fit the buffer.
std::string hexAddress(std::int16_t address) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%X", static_cast<unsigned>(static_cast<std::uint16_t>(address)));
  return buf;
}

void draw(Session& s) {
  const MachineConfig& c = s.config;
  at(s, 2, 22, "PROCEDURA PER LA TARATURA DEL MOTORE");
  s.text().moveTo(4, 1);
  writeLine(s, console::tr(" COMANDI ") + std::string(68, '-'));
  write(s, "    A = Tipo di avanzamento .................... : ");
  writeLine(s, stepTypeLabel(c.stepModeChoice));
  write(s, "    V = Verso di rotazione ..................... : ");
  writeLine(s, directionLabel(c.directionChoice));
  write(s, "    R = Ritardo tra i passi .....................: ");
  s.text().write(console::screenNumber(c.delaySeconds));
  writeLine(s, "in secondi");
  writeLine(s);
  write(s, console::tr("       La porta stampante su questo computer è   : &H") + hexAddress(s.portAddress));
  if (s.motion.firmwareMoves()) {
    // The firmware's device, as the title names it, cut to the row.
    std::string name = "  (" + s.boardName + ")";
    // The room counts the cells up to column 80: from column 60 there are 21, so a longer name
    // keeps 18 characters and the closing "..)". The max keeps a negative count from turning into
    // a huge unsigned length in substr.
    if (const int room = 81 - s.text().column(); static_cast<int>(name.size()) > room)
      name = name.substr(0, std::max(0, room - 3)) + "..)";
    s.text().write(name);
    writeLine(s);
  } else {
    writeLine(s, s.motion.simulated() ? "  (motore simulato)" : "");
  }
  writeLine(s);
  writeLine(s);
  write(s, "               Il motore ha n° ");
  s.text().write(console::screenNumber(c.stepsPerRev));
  writeLine(s, "passi per giro ");
  writeLine(s);
  writeLine(s, "               + = regolazione fine dei passi (avanti)");
  writeLine(s, "               - = regolazione fine dei passi (indietro)");
  writeLine(s);
  writeLine(s);
  writeLine(s, "                           T = inizia il test ");
  writeLine(s);
  writeLine(s);
  writeLine(s);
  write(s, " F1 = HELP       ESC = Menù configurazione       F5 = DEFAULT        F10 = EXIT ");
}

}  // namespace

// Leaves timingSeconds alone: the calibration screen copies the delay into it after the next key
// other than Esc.
Screen calibrationWithDefaults(Session& s) {
  s.config.stepsPerRev = 200;
  s.config.stepModeChoice = 1;
  s.config.directionChoice = 1;
  s.config.delaySeconds = 1.0f / 32.0f;
  return Screen(calibrationScreen);
}

Screen calibrationScreen(Session& s) {
  MachineConfig& c = s.config;
  s.text().setWindow();
  // Set at each entry because the help's second page uses 43 rows.
  s.text().setRows(25);
  s.text().clear();
  draw(s);
  const std::string key = s.keys.waitKey();
  if (key == console::keys::kEsc) return Screen(configurationMenu);
  if (key == "+") c.stepsPerRev += 1;
  if (key == "-") c.stepsPerRev -= 1;
  // Tested after every key but Esc, so it also lifts a smaller count that was there before this
  // screen.
  if (c.stepsPerRev <= 8) c.stepsPerRev = 8;
  if (console::isLetter(key, 'A')) c.stepModeChoice = c.stepModeChoice + 1 > 2 ? 1 : c.stepModeChoice + 1;
  if (console::isLetter(key, 'V')) c.directionChoice = c.directionChoice + 1 > 2 ? 1 : c.directionChoice + 1;
  if (console::isLetter(key, 'R')) {
    c.delaySeconds /= 2;
    // From 1/32 the halving goes down to 1/512 (0.001953125), just above the limit and so still
    // usable; the next press gives 1/1024 and wraps to 1 second.
    if (c.delaySeconds <= 0.0019531f) c.delaySeconds = 1;
  }
  // The test revolution and the summary read timingSeconds, not delaySeconds, so the copy has to
  // come before the test.
  c.timingSeconds = c.delaySeconds;
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F5).off(TrapKey::F10));
  if (key != "T" && key != "t") return Screen(calibrationScreen);
  testRevolution(s);
  s.keys.pause(1);
  at(s, 23, 27, "Accetti i parametri ? (S / N)");
  return s.keys.waitChoice({"S", "N"}) == "S" ? Screen(saveQuestion) : Screen(calibrationScreen);
}

std::span<const ScreenSpec> calibrationScreens() {
  // Static, so that the returned span still points at live data.
  static constexpr ScreenSpec kScreens[] = {
      {"motor calibration with defaults", calibrationWithDefaults, kTraps},  // goes straight on
      {"motor calibration", calibrationScreen,
       kTraps.off(TrapKey::F2)
           .on(TrapKey::F1, calibrationHelp)
           .on(TrapKey::F5, calibrationWithDefaults)
           .on(TrapKey::F10, exitProgram)},
  };
  return kScreens;
}

}  // namespace talverno
