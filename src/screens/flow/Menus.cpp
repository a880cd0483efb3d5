// SPDX-License-Identifier: GPL-2.0-or-later
// The screens that tie the subsystems together: the configuration menu, the
// unipolar notice, the save question and the configuration-aborted notice.
#include "console/Key.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

// The configuration starts from this menu and is confirmed or dropped by the screens below it.
// Each one draws its text, waits for a key and returns the next screen, so control passes through
// runScreens and the choices travel in s.config. The save question leads either to saveSequence or
// to the aborted notice, which clears the values and comes back to the menu.
Screen configurationMenu(Session& s) {
  s.text().selectText();
  s.text().setWindow();
  s.text().clear();
  at(s, 4, 1, "      MOTORE UNIPOLARE            MOTORE BIPOLARE             RIDUTTORE");
  at(s, 6, 1, "          1 = Per                     2 = Per                  3 = Per ");
  at(s, 7, 1, "        configurare                 configurare              configurare");
  at(s, 23, 1, "   ESC = Precedente                                               F10 = EXIT");
  at(s, 15, 33, "Seleziona 1 - 3 ");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "1", "2", "3"});
  if (key == console::keys::kEsc) return Screen(startUp);
  // Stored only after Esc is ruled out, so going back to the start-up leaves the earlier choice as
  // it was.
  s.config.menuChoice = key;
  if (key == "1") return Screen(unipolarNotice);
  if (key == "2") return Screen(calibrationWithDefaults);
  // The reducer path starts with no ratio, so one left from an earlier pass is not taken for the
  // new answer.
  s.config.ratio = 0;
  return Screen(ratioQuestion);
}

// Choice 1 configures nothing: it explains how to wire a six-wire motor as a bipolar one and
// returns to the menu. The window is not reset here, since configurationMenu has just done so.
Screen unipolarNotice(Session& s) {
  s.text().clear();
  at(s, 1, 34, "ATTENZIONE !");
  at(s, 3, 7, "Devo ancora programmare la configurazione del motore unipolare");
  at(s, 4, 7, "l'unica configurazione disponibile è il motore bipolare.");
  at(s, 6, 1, " Se disponete di un motore unipolare a 6 fili potete utilizzarlo in questo modo:");
  at(s, 7, 1, " 1 - con un tester misurate la resistenza tra i fili.");
  at(s, 8, 1, " 2 - la misura dividerà questi ultimi in due sezioni da tre fili.");
  at(s, 9, 1, " 3 - prendetene una e misurandola, individuate il filo che presenta la stessa");
  at(s, 10, 1, "     resistenza rispetto agli altri due e contrassegnatelo con un nodino.");
  at(s, 11, 1, " 4 - ripetete la stessa operazione del punto 3 per l'altra sezione.");
  at(s, 12, 1, " 5 - i fili così contrassegnati non verranno collegati. ");
  at(s, 13, 1, " 6 - A questo punto vi ritrovate con un motore simile ad uno bipolare (cioè con");
  at(s, 14, 1, "     quattro fili ).");
  at(s, 16, 1, " Probabilmente avrete un dimezzamento dei passi del motore ( e questa non è una");
  at(s, 17, 1, " buona cosa per la precisione però, in mancanza d'altro ...) ed una potenza");
  at(s, 18, 1, " minore, che ritengo insignificante per il nostro scopo. ");
  at(s, 20, 1, " Un motore unipolare a 5 fili risulta invece inutilizzabile perchè necessita di");
  at(s, 21, 1, " una interfaccia e del codice necessario al pilotaggio. In futuro forse... ;-) ");
  at(s, 23, 1, "                   << Premere un tasto per tornare al programma>>");
  s.keys.waitAnyKey();
  return Screen(configurationMenu);
}

// Reached from the composition table among others, which may have set more rows than 25, so the
// window and the row count are set again before drawing.
Screen saveQuestion(Session& s) {
  s.text().setWindow();
  s.text().setRows(25);
  s.text().clear();
  at(s, 23, 1, "  S = Confermi           N = Interrompe la configurazione          F10 = EXIT ");
  at(s, 12, 26, "Vuoi salvare i dati  (S / N) ? ");
  // waitChoice is given only S and N, so whatever is not S here is the N that interrupts the
  // configuration; F10 comes through the trap.
  return s.keys.waitChoice({"S", "N"}) == "S" ? Screen(saveSequence) : Screen(abortedNotice);
}

// It draws on the 25 rows and full window that saveQuestion has set.
Screen abortedNotice(Session& s) {
  s.text().clear();
  at(s, 12, 17, "ATTENZIONE PROCEDURA DI CONFIGURAZIONE INTERROTTA");
  at(s, 13, 28, "RICOMINCIARE DALL'INIZIO !");
  // Ratio and steps are dropped before the wait, so they are gone whichever way the notice is
  // left. The menu choice stays until the next one overwrites it.
  s.config.ratio = 0;
  s.config.stepsPerRev = 0;
  at(s, 21, 24, "<  Premi un tasto per continuare  >");
  s.keys.waitAnyKey();
  s.text().clear();
  return Screen(configurationMenu);
}

}  // namespace talverno
