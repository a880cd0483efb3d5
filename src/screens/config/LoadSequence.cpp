// SPDX-License-Identifier: GPL-2.0-or-later
// Choosing and loading a configuration, and the configuration summary.
#include <algorithm>
#include <cstdio>
#include <string>

#include "console/Translate.hpp"
#include "config/ConfigFile.hpp"
#include "screens/config/ListingScreen.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Failure.hpp"
#include "console/NumberText.hpp"
#include "console/Key.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// A key as read from a file, for a terminal: control bytes (an escape
// sequence among them) written as \xNN rather than sent to it.
std::string printable(const std::string& text) {
  std::string out;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", u);
      out += code;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

Screen loadSequence(Session& s) {
  s.text().setWindow();
  s.text().selectText();
  s.text().clear();
  while (true) {
    s.text().clear();
    writeListing(s);
    s.writeLine();
    s.writeLine();
    s.writeLine();
    // What to do next: a function key typed in the name acts when Enter ends it.
    s.at(23, 1, "  INVIO = Conferma il nome             F10, poi INVIO = EXIT");
    s.text().moveTo(17, 3);
    std::string name =
        s.keys.inputText(console::trCp437("    Nome del file di configurazione (senza estensione .tav) "),
                         console::EntryForm::QuestionMark);
    if (!acceptableName(name)) {
      s.console.beep();
      continue;
    }
    s.config.fileName = name;
    s.at(18, 35, " Sei sicuro ?");
    s.at(23, 1, "  ESC = Riconfigura       S = Confermi       N = Riseleziona      F10 = EXIT");
    const std::string key = s.keys.waitChoice({console::keys::kEsc, "S", "N"});
    if (key == console::keys::kEsc) return Screen(startUp);
    if (key == "N") return Screen(loadSequence);
    s.config.fileName += ".tav";
    const auto path = configPath(s.workDir, s.config.fileName);
    ConfigFile::read(path, s.config);
    if (s.config.ratio == 0) throw console::RuntimeFailure("the file holds a ratio of 0");
    SettingsNotes notes;
    s.settings = readSettings(path, notes);
    for (const std::string& unknown : notes.unknownKeys) {
      const std::string note = "talverno: " + settingsPath(path).string() + ": the key " + printable(unknown) +
                               " is not one this version knows; it is kept as it stands.";
      if (std::find(s.standardErrorNotes.begin(), s.standardErrorNotes.end(), note) == s.standardErrorNotes.end())
        s.standardErrorNotes.push_back(note);
    }
    s.settingsRefusals = notes.refused;
    return Screen(configurationSummary);
  }
}

Screen configurationSummary(Session& s) {
  using console::screenNumber;
  MachineConfig& c = s.config;
  s.text().setWindow();
  s.text().selectText();
  s.text().clear();
  s.at(3, 15, "IL FILE DI CONFIGURAZIONE E' STATO LETTO CON SUCCESSO");
  s.at(4, 16, " IL PROGRAMMA SI E' CONFIGURATO NEL SEGUENTE MODO:");
  s.at(7, 20, "Il file di configurazione è ------ ");
  s.text().write(c.fileName);
  s.at(9, 20, "Il tipo di motore è -------------- ");
  s.text().write(console::trStored(c.motorLabel));
  s.at(10, 20, "con N° ----- ");
  s.text().write(screenNumber(c.stepsPerRev));
  s.write(" ----- passi per giro");
  s.at(11, 20, "e movimento del motore a -----   ");
  s.text().write(console::trStored(stepModeLabel(c.stepMode)));
  s.at(12, 20, "Timing in secondi pari a -----   ");
  s.text().write(screenNumber(c.timingSeconds));
  s.at(14, 22, "Il rapporto di ");
  s.text().write(console::trStored(c.ratioKindLabel));
  if (c.ratio >= 1) {
    s.write("è di");
    s.text().write(screenNumber(c.ratio));
    s.write("a 1");
  } else {
    if (c.ratio == 0) throw console::RuntimeFailure("division by zero: the ratio is 0");
    s.write("è di 1 a");
    s.text().write(screenNumber(1.0 / c.ratio));
  }
  // A setting refused in NAME.ini: its default is used, and said here.
  int row = 17;
  if (!s.settingsRefusals.empty()) s.at(16, 1, " ATTENZIONE : impostazioni errate, vale il loro default:");
  for (const std::string& refusal : s.settingsRefusals)
    if (row <= 19) s.at(row++, 1, ("   " + refusal).substr(0, 80));
  s.settingsRefusals.clear();
  s.at(21, 24, "<  Premi un tasto per continuare  >");
  s.keys.waitAnyKey();
  return Screen(positioning);
}

std::span<const ScreenSpec> configScreens() {
  static constexpr TrapPolicy kMenu = kTraps.allOff().on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"load sequence", loadSequence, kMenu},
      {"configuration summary", configurationSummary, kMenu},
      {"save sequence", saveSequence, kMenu},
  };
  return kScreens;
}

}  // namespace talverno
