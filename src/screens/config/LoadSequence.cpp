// SPDX-License-Identifier: GPL-2.0-or-later
// Choosing and loading a configuration, and the configuration summary.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "config/ConfigFile.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Failure.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/config/ListingScreen.hpp"
#include "screens/flow/ScreenText.hpp"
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
    writeLine(s);
    writeLine(s);
    writeLine(s);
    // What to do next: a function key typed in the name acts when Enter ends it.
    at(s, 23, 1, "  INVIO = Conferma il nome             F10, poi INVIO = EXIT");
    s.text().moveTo(17, 3);
    std::string name =
        s.keys.inputText(console::trCp437("    Nome del file di configurazione (senza estensione .tav) "),
                         console::EntryForm::QuestionMark);
    if (!acceptableName(name)) {
      s.console.beep();
      continue;
    }
    s.config.fileName = name;
    at(s, 18, 35, " Sei sicuro ?");
    at(s, 23, 1, "  ESC = Riconfigura       S = Confermi       N = Riseleziona      F10 = EXIT");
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

namespace {

constexpr std::size_t kRefusalWidth = 76;  // after three blanks, within 79 columns

// A refusal as the screen's rows hold it (CP437), folded at a blank before the row's end.
std::vector<std::string> foldedRefusal(const std::string& refusal) {
  const std::string text = console::cp437(refusal);
  std::vector<std::string> rows;
  std::size_t from = 0;
  while (text.size() - from > kRefusalWidth) {
    // At the last blank that leaves the row full enough, else at the width.
    std::size_t cut = text.rfind(' ', from + kRefusalWidth);
    if (cut == std::string::npos || cut <= from + kRefusalWidth / 2) cut = from + kRefusalWidth;
    rows.push_back(text.substr(from, cut - from));
    from = text[cut] == ' ' ? cut + 1 : cut;
  }
  rows.push_back(text.substr(from));
  return rows;
}

// Every refused setting, as many as the page holds; all of them on
// standard error when it cannot hold them all.
void refusalsPage(Session& s, const std::vector<std::string>& refusals) {
  s.text().clear();
  at(s, 2, 1, " ATTENZIONE : impostazioni errate, vale il loro default:");
  int row = 4;
  std::size_t shown = 0;
  for (const std::string& refusal : refusals) {
    const std::vector<std::string> rows = foldedRefusal(refusal);
    if (row + static_cast<int>(rows.size()) > 21) break;
    for (const std::string& text : rows) {
      s.text().moveTo(row++, 4);
      s.text().write(text);
    }
    ++shown;
  }
  if (shown < refusals.size()) {
    at(s, 22, 1, console::trf("   ... e altre %zu : vedere lo standard error all'uscita", refusals.size() - shown));
    for (const std::string& refusal : refusals)
      s.standardErrorNotes.push_back("talverno: setting refused, its default used: " + refusal);
  }
  at(s, 24, 24, "<  Premi un tasto per continuare  >");
  s.keys.waitAnyKey();
}

}  // namespace

Screen configurationSummary(Session& s) {
  using console::screenNumber;
  MachineConfig& c = s.config;
  s.text().setWindow();
  s.text().selectText();
  s.text().clear();
  at(s, 3, 15, "IL FILE DI CONFIGURAZIONE E' STATO LETTO CON SUCCESSO");
  at(s, 4, 16, " IL PROGRAMMA SI E' CONFIGURATO NEL SEGUENTE MODO:");
  at(s, 7, 20, "Il file di configurazione è ------ ");
  s.text().write(c.fileName);
  at(s, 9, 20, "Il tipo di motore è -------------- ");
  s.text().write(console::trStored(c.motorLabel));
  at(s, 10, 20, "con N° ----- ");
  s.text().write(screenNumber(c.stepsPerRev));
  write(s, " ----- passi per giro");
  at(s, 11, 20, "e movimento del motore a -----   ");
  // The label as the file has it; a known one in the language chosen.
  const bool known = c.stepModeLabelRead.empty() || c.stepModeLabelRead == stepModeLabel(StepMode::Half) ||
                     c.stepModeLabelRead == stepModeLabel(StepMode::Full);
  s.text().write(known ? console::trStored(stepModeLabel(c.stepMode)) : c.stepModeLabelRead);
  at(s, 12, 20, "Timing in secondi pari a -----   ");
  s.text().write(screenNumber(c.timingSeconds));
  at(s, 14, 22, "Il rapporto di ");
  s.text().write(console::trStored(c.ratioKindLabel));
  if (c.ratio >= 1) {
    write(s, "è di");
    s.text().write(screenNumber(c.ratio));
    write(s, "a 1");
  } else {
    if (c.ratio == 0) throw console::RuntimeFailure("division by zero: the ratio is 0");
    write(s, "è di 1 a");
    s.text().write(screenNumber(1.0 / c.ratio));
  }
  // A setting refused in NAME.ini: its default is used, and said here,
  // folded on rows 17 to 19; what they cannot hold goes on a page of its own.
  const std::vector<std::string> refusals = std::move(s.settingsRefusals);
  s.settingsRefusals.clear();
  std::vector<std::string> rows;
  for (const std::string& refusal : refusals)
    for (const std::string& row : foldedRefusal(refusal)) rows.push_back(row);
  const bool fit = rows.size() <= 3;
  if (!refusals.empty()) at(s, 16, 1, " ATTENZIONE : impostazioni errate, vale il loro default:");
  for (std::size_t i = 0; i < rows.size() && i < (fit ? 3u : 2u); ++i) {
    s.text().moveTo(17 + static_cast<int>(i), 4);
    s.text().write(rows[i]);
  }
  if (!fit) at(s, 19, 1, console::trf("   (tutte le %zu alla pagina seguente)", refusals.size()));
  at(s, 21, 24, "<  Premi un tasto per continuare  >");
  s.keys.waitAnyKey();
  if (!fit) refusalsPage(s, refusals);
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
