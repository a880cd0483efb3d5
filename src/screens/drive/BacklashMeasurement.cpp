// SPDX-License-Identifier: GPL-2.0-or-later
// Measuring the backlash with a dial indicator: the table brought to bear
// on the approach side, then one step at a time the other way until the
// needle moves; the steps that did not move the workpiece are the lash.
#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "config/MachineSettings.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// Of two texts, the one for the sense given: each whole, for its translation.
const char* inSense(Direction d, const char* clockwise, const char* counterClockwise) {
  return console::tr(d == Direction::Clockwise ? clockwise : counterClockwise);
}

console::Help backlashHelpPages() { return helpPages("backlash", {25}, HelpLayout::Placed); }

Screen backlashHelp(Session& s) {
  s.pager.show(backlashHelpPages());
  s.text().clear();
  return Screen(backlashMeasurement);
}

// The result, and the offer to keep it in NAME.ini.
Screen measured(Session& s, long lash) {
  s.text().clear();
  const double degrees = s.scale.degreesOf(lash);
  char text[96];
  std::snprintf(text, sizeof text,
                lash == 1 ? console::tr("Gioco misurato : %ld passo, pari a %s gradi del pezzo")
                          : console::tr("Gioco misurato : %ld passi, pari a %s gradi del pezzo"),
                lash, console::roundedNumber(degrees, 4).c_str());
  at(s, 8, 12, text);
  if (s.config.fileName.empty()) {
    at(s, 12, 8, "La configurazione non è salvata: il gioco vale fino all'uscita.");
    s.settings.backlashDegrees = degrees;
    at(s, 23, 24, "<  Premi un tasto per continuare  >");
    s.keys.waitAnyKey();
    return Screen(positioning);
  }
  const auto tav = configPath(s.workDir, s.config.fileName);
  const std::string ini = settingsPath(tav).filename().string();
  at(s, 12, 12, console::trf("Vuoi salvarlo nel file %s (S / N) ? ", ini.c_str()));
  at(s, 23, 1, "  S = Salva             N = Non salvare             ESC = Esce senza salvare");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "S", "N"});
  if (key != "S") return Screen(positioning);
  MachineSettings updated = s.settings;
  updated.backlashDegrees = degrees;
  // Taken up for this session whether or not the file takes it.
  s.settings = updated;
  if (const std::string why = saveSettings(tav, updated); !why.empty()) {
    s.console.beep();
    at(s, 14, 12, console::tr("Gioco non salvato: vale fino all'uscita."));
    at(s, 15, 1, (" " + why).substr(0, 79));
    s.standardErrorNotes.push_back("talverno: the measured backlash was not saved: " + why);
    at(s, 23, 1, std::string(80, ' '));
    at(s, 23, 24, "<  Premi un tasto per continuare  >");
    s.keys.waitAnyKey();
    return Screen(positioning);
  }
  at(s, 14, 12, console::tr("Gioco salvato nel file ") + ini);
  s.keys.pause(2);
  return Screen(positioning);
}

}  // namespace

Screen backlashMeasurement(Session& s) {
  s.text().setWindow();
  s.text().selectText();
  s.text().setRows(25);
  s.text().clear();
  const Direction approach = s.approach();
  const Direction measuring = opposite(approach);
  at(s, 2, 26, "MISURA DEL GIOCO DEL RIDUTTORE");
  at(s, 5, 3,
     inSense(approach, console::N_("1) Il pezzo è portato in appoggio ruotando in senso orario."),
             console::N_("1) Il pezzo è portato in appoggio ruotando in senso antiorario.")));
  at(s, 7, 3, "2) Appoggiare un comparatore al pezzo e azzerarlo.");
  at(s, 9, 3,
     inSense(measuring, console::N_("3) Ogni Barra Spaziatrice fa un passo in senso orario:"),
             console::N_("3) Ogni Barra Spaziatrice fa un passo in senso antiorario:")));
  at(s, 10, 3, "   appena la lancetta del comparatore si muove, premere S.");
  at(s, 23, 1, " F1 = HELP     SPAZIO = Un passo     S = La lancetta si muove     ESC = Esce");
  // Bring the gears to bear on the approach side whatever they did before:
  // a degree's worth of steps, or the lash already known if it is more.
  const long preload =
      std::max(lashSteps(1.0, s.scale.stepsPerTurn), lashSteps(s.settings.backlashDegrees, s.scale.stepsPerTurn));
  s.motion.startBacklashMeasurement(measuring, preload);
  long count = 0;
  while (true) {
    char text[64];
    std::snprintf(text, sizeof text, "%s%s",
                  inSense(measuring, console::N_("Passi fatti in senso orario :"),
                          console::N_("Passi fatti in senso antiorario :")),
                  console::screenNumber(static_cast<double>(count)).c_str());
    at(s, 14, 12, std::string(text) + "          ");
    const std::string key = s.keys.waitChoice({console::keys::kEsc, " ", "S"});
    if (key == console::keys::kEsc) {
      s.motion.endBacklashMeasurement(std::nullopt);  // part of the lash may be taken up: uncertain
      return Screen(positioning);
    }
    if (key == " ") {
      // A turn of the motor with the needle still: no lash, the indicator
      // is not on the workpiece. No more steps, and nothing a settings file
      // could not hold.
      if (count >= s.scale.stepsPerTurn) {
        s.console.beep();
        at(s, 16, 3, "Un giro intero senza che la lancetta si muova: controllare il comparatore.");
        continue;
      }
      s.motion.backlashMeasurementStep();
      ++count;
      continue;
    }
    // The needle moved on the last step: the steps before it were the lash.
    const long lash = count > 0 ? count - 1 : 0;
    s.motion.endBacklashMeasurement(lash);  // the workpiece back where it stood before the measurement
    return measured(s, lash);
  }
}

std::span<const ScreenSpec> backlashScreens() {
  static constexpr TrapPolicy kWithHelp = kTraps.allOff().on(TrapKey::F1, backlashHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"backlash measurement", backlashMeasurement, kWithHelp},
      {"backlash help", backlashHelp, kWithHelp},
  };
  return kScreens;
}

}  // namespace talverno
