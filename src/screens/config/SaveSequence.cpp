// SPDX-License-Identifier: GPL-2.0-or-later
// Saving a configuration: defaults for what was not configured, the listing,
// the name, the confirmation and the writing.
#include <string>

#include "config/ConfigFile.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/Translate.hpp"
#include "screens/config/ListingScreen.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {
namespace {

using console::TrapKey;

// Steps 3 to 5: listing, name, confirmation, writing. Returns the next screen.
Screen nameAndWrite(Session& s) {
  s.text().clear();
  while (true) {
    s.text().clear();
    writeListing(s);
    writeLine(s, "                                   ATTENZIONE");
    writeLine(s, " Se si digita un nome uguale ad uno di quelli presenti, il vecchio file verrà");
    writeLine(s, "                                  SOVRASCRITTO");
    writeLine(s);
    writeLine(s);
    std::string name =
        s.keys.inputText(console::trCp437("     Digita il nome del file di configurazione (max 8 caratteri) "),
                         console::EntryForm::SameRow);
    if (!acceptableName(name)) {
      s.console.beep();
      continue;
    }
    s.config.fileName = name;
    at(s, 23, 1, "  ESC = Riconfigura       S = Confermi       N = Riseleziona      F10 = EXIT");
    const std::string key = s.keys.waitChoice({console::keys::kEsc, "S", "N"});
    if (key == console::keys::kEsc) return Screen(configurationMenu);
    if (key == "N") {
      s.text().clear();
      continue;
    }
    s.config.fileName += ".tav";
    ConfigFile::write(configPath(s.workDir, s.config.fileName), s.config);
    s.config.stepModeLabelRead.clear();  // the file now has the label of the mode
    writeSettings(configPath(s.workDir, s.config.fileName), s.settings);
    s.text().clear();
    at(s, 12, 12, "Dati salvati nel file di configurazione di nome ");
    s.text().write(s.config.fileName);
    s.keys.pause(3);
    return Screen(configurationSummary);
  }
}

}  // namespace

Screen saveSequence(Session& s) {
  s.text().setWindow();
  s.text().selectText();
  s.text().clear();
  bool defaulted = true;
  if (!s.config.motorConfigured()) {
    at(s, 8, 16, " ATTENZIONE ! NON E' STATO CONFIGURATO IL MOTORE");
    at(s, 9, 16, " VERRA' UTILIZZATA LA CONFIGURAZIONE DI DEFAULT");
    at(s, 10, 18, "             (200 Passi per giro)               ");
    s.config.stepsPerRev = 200;
    s.config.stepMode = StepMode::Full;
    s.config.menuChoice = "2";
  } else if (!s.config.reducerConfigured()) {
    at(s, 9, 15, "ATTENZIONE ! NON E' STATO CONFIGURATO IL RIDUTTORE");
    at(s, 10, 16, "VERRA' ASSUNTO IL RAPPORTO DI RIDUZIONE PARI A 1");
    s.config.ratio = 1;
  } else {
    defaulted = false;
  }
  // A motor never tried on the calibration screen has no delay yet: it gets
  // the one the calibration starts from, never a step of no time.
  if (!s.config.timingUsable()) {
    if (!defaulted) at(s, 8, 16, " ATTENZIONE ! NON E' STATO PROVATO IL MOTORE");
    at(s, 12, 18, "      (Ritardo tra i passi .03125 secondi)      ");
    s.config.timingSeconds = kCalibrationStartSeconds;
    defaulted = true;
  }
  if (defaulted) {
    at(s, 23, 1, "  ESC = Riconfigura                 S = confermi                  F10 = EXIT ");
    if (s.keys.waitChoice({console::keys::kEsc, "S"}) == console::keys::kEsc) return Screen(configurationMenu);
  }
  return nameAndWrite(s);
}

}  // namespace talverno
