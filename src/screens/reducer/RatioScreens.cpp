// SPDX-License-Identifier: GPL-2.0-or-later
// The ratio question, the known-ratio entry, the reducer type and the
// epicyclic notice.
#include <cmath>
#include <string>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/flow/ScreenText.hpp"
#include "screens/reducer/ReducerScreens.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

// Takes the user from the question whether the reducer's ratio is known to a value in
// s.config.ratio, or on to the screens that ask for its wheels. Screens hand over in two ways:
// returning a Screen names the next one, while a plain call, as from ratioQuestion to
// ratioQuestionKeys and on to knownRatioEntry, goes on under the traps already set. The ratio is
// zeroed at the start and then set here only from a typed value.
void reducerTitle(Session& s) {
  at(s, 1, 22, "PROCEDURA PER LA TARATURA DEL RIDUTTORE");
  at(s, 2, 1, std::string(4, ' ') + std::string(72, '-'));
}

namespace {

// The ratio line is printed over the typed entry: a longer entry must not
// leave its tail after it.
void clearRestOfRow(Session& s) {
  // Columns run from 1 to 80, so 81 - from blanks reach the right edge: from column 50, 31 blanks
  // fill 50 to 80. Past column 81 the difference would be negative and become a huge std::size_t,
  // hence the test.
  const int from = s.text().column();
  if (from <= 80) s.text().write(std::string(static_cast<std::size_t>(81 - from), ' '));
}

Screen knownRatioEntry(Session& s) {
  while (true) {
    s.text().clear();
    reducerTitle(s);
    at(s, 5, 20, "   Inserisci il rapporto del riduttore           ");
    at(s, 8, 10, "Esempio : se il rapporto è di 2 a 1 (riduzione), ");
    at(s, 9, 10, "          la ruota condotta fa la metà dei giri del ");
    at(s, 10, 10, "          motore...      inserisci 2");
    at(s, 12, 11, "         se il rapporto è di 1 a 2 (moltiplicazione)");
    at(s, 13, 11, "         la ruota condotta fa il doppio dei giri del");
    at(s, 14, 10, "          motore...      inserisci -2");
    s.text().moveTo(17, 29);
    const double entered = s.keys.inputDouble(console::trCp437("Quale è il rapporto ? "), console::EntryForm::Plain);
    // The sign tells the direction: 2 is stored as 2, while -2 means a multiplication and is
    // stored as 1 / 2 = 0.5. Entries from -1 to 0.9999999999, zero included, are refused and asked
    // again. One between that bound and 1 is accepted without a ratio line.
    if (entered < -1 || entered > 0.9999999999) {
      bool line = true;
      if (entered < -1) {
        const double y = std::fabs(entered);
        at(s, 17, 17, "Il rapporto di moltiplicazione totale è di");
        s.text().write(console::screenNumber(1.0) + console::tr("a") + console::screenNumber(y));
        clearRestOfRow(s);
        s.config.ratio = 1 / y;
      } else if (entered >= 1) {
        at(s, 17, 20, "Il rapporto di riduzione totale è di");
        s.text().write(console::screenNumber(entered) + console::tr("a 1"));
        clearRestOfRow(s);
        s.config.ratio = entered;
      } else {
        s.config.ratio = entered;
        line = false;
      }
      if (line) at(s, 23, 1, "  ESC = Riconfigura       S = Confermi       N = Riseleziona       F10 = EXIT ");
      s.applyTraps(kTraps.off(TrapKey::F1));
      at(s, 20, 27, "Accetti i parametri ? (S / N)");
      const std::string key = s.keys.waitChoice({console::keys::kEsc, "S", "N"});
      // ESC goes through ratioQuestion, which puts the ratio back to 0; S leaves the value in
      // s.config for the save question.
      if (key == console::keys::kEsc) return Screen(ratioQuestion);
      if (key == "S") return Screen(saveQuestion);
      continue;  // N: the entry again, F1 staying disabled
    }
    at(s, 19, 21, "ATTENZIONE NESSUNA RIDUZIONE POSSIBILE");
    s.keys.pause(2);
  }
}

Screen epicyclicNotice(Session& s) {
  reducerTitle(s);
  at(s, 15, 7, " Lo devo ancora programmare, l'unica opzione disponibile è la 1");
  s.keys.pause(3);
  s.text().clear();
  return Screen(reducerType);
}

}  // namespace

// Coming back here, by ESC or from the notes help, drops the train and the ratio entered before.
Screen ratioQuestion(Session& s) {
  s.text().setWindow();
  s.text().setRows(25);
  s.train.clear();
  s.config.ratio = 0;
  return ratioQuestionKeys(s);
}

// Asks again without resetting anything. reducerType calls it directly on ESC, so F1 and F10 then
// stay as that screen had them.
Screen ratioQuestionKeys(Session& s) {
  s.text().clear();
  reducerTitle(s);
  at(s, 23, 1, "  F1 = HELP               ESC = Menù configurazione               F10 = EXIT ");
  at(s, 5, 20, "Conosci il rapporto di riduzione (S / N) ?");
  const std::string key = s.keys.waitChoice({"S", "N", console::keys::kEsc});
  if (key == "S") return knownRatioEntry(s);
  if (key == "N") return Screen(reducerType);
  s.applyTraps(kTraps.off(TrapKey::F1));
  return Screen(configurationMenu);
}

Screen reducerType(Session& s) {
  s.text().clear();
  reducerTitle(s);
  at(s, 23, 1, "  F1 = HELP                     ESC = Precedente                 F10 = EXIT ");
  at(s, 7, 20, "     Che tipo di riduttore utilizzi ?            ");
  at(s, 9, 16, "    1 - Lineare ad ingranaggi o a cinghia        ");
  at(s, 11, 16, "    2 - Epicicloidale                     ");
  at(s, 15, 16, "               Scegli 1 - 2          ");
  const std::string key = s.keys.waitChoice({"1", "2", console::keys::kEsc});
  if (key == console::keys::kEsc) return ratioQuestionKeys(s);
  // Both screens that can follow run with F10 off, as kAxes has it.
  s.applyTraps(kTraps.off(TrapKey::F10));
  return key == "1" ? Screen(axisCountScreen) : Screen(epicyclicNotice);
}

std::span<const ScreenSpec> reducerScreens() {
  // Starting from allOff makes each policy spell out the keys it leaves working.
  static constexpr TrapPolicy kNotes = kTraps.allOff().on(TrapKey::F1, ratioNotesHelp).on(TrapKey::F10, exitProgram);
  static constexpr TrapPolicy kAxes = kTraps.allOff().on(TrapKey::F1, parallelAxesHelp);
  static constexpr ScreenSpec kScreens[] = {
      {"ratio question", ratioQuestion, kNotes},
      {"reducer type", reducerType, kAxes.on(TrapKey::F10, exitProgram)},
      {"epicyclic notice", epicyclicNotice, kAxes},
      {"axis count", axisCountScreen, kAxes},
      // F1 stays off when the entry resumes after the help.
      {"tooth counts", toothCountEntry, kTraps.allOff().keep(TrapKey::F1)},
      {"composition table", compositionTable, kAxes.on(TrapKey::F10, exitProgram)},
      {"ratio notes help", ratioNotesHelp, kNotes},
      // F10 as the screen that asked for the help had it.
      {"parallel axes help", parallelAxesHelp, kAxes.keep(TrapKey::F10)},
  };
  // The span only refers to the table, which is static and so outlives the call.
  return kScreens;
}

}  // namespace talverno
