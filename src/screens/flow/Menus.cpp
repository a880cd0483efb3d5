// SPDX-License-Identifier: GPL-2.0-or-later
// The screens that tie the subsystems together: the configuration menu, the
// unipolar notice, the save question and the configuration-aborted notice.
#include "console/Key.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

Screen configurationMenu(Session& s) {
  s.text().selectText();
  s.text().setWindow();
  s.text().clear();
  s.at(4, 1, "      MOTORE UNIPOLARE            MOTORE BIPOLARE             RIDUTTORE");
  s.at(6, 1, "          1 = Per                     2 = Per                  3 = Per ");
  s.at(7, 1, "        configurare                 configurare              configurare");
  s.at(23, 1, "   ESC = Precedente                                               F10 = EXIT");
  s.at(15, 33, "Seleziona 1 - 3 ");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "1", "2", "3"});
  if (key == console::keys::kEsc) return Screen(startUp);
  s.config.menuChoice = key;
  if (key == "1") return Screen(unipolarNotice);
  if (key == "2") return Screen(calibrationWithDefaults);
  s.config.ratio = 0;
  return Screen(ratioQuestion);
}

Screen unipolarNotice(Session& s) {
  s.text().clear();
  s.at(1, 34, "ATTENZIONE !");
  s.at(3, 7, "Devo ancora programmare la configurazione del motore unipolare");
  s.at(4, 7, "l'unica configurazione disponibile è il motore bipolare.");
  s.at(6, 1, " Se disponete di un motore unipolare a 6 fili potete utilizzarlo in questo modo:");
  s.at(7, 1, " 1 - con un tester misurate la resistenza tra i fili.");
  s.at(8, 1, " 2 - la misura dividerà questi ultimi in due sezioni da tre fili.");
  s.at(9, 1, " 3 - prendetene una e misurandola, individuate il filo che presenta la stessa");
  s.at(10, 1, "     resistenza rispetto agli altri due e contrassegnatelo con un nodino.");
  s.at(11, 1, " 4 - ripetete la stessa operazione del punto 3 per l'altra sezione.");
  s.at(12, 1, " 5 - i fili così contrassegnati non verranno collegati. ");
  s.at(13, 1, " 6 - A questo punto vi ritrovate con un motore simile ad uno bipolare (cioè con");
  s.at(14, 1, "     quattro fili ).");
  s.at(16, 1, " Probabilmente avrete un dimezzamento dei passi del motore ( e questa non è una");
  s.at(17, 1, " buona cosa per la precisione però, in mancanza d'altro ...) ed una potenza");
  s.at(18, 1, " minore, che ritengo insignificante per il nostro scopo. ");
  s.at(20, 1, " Un motore unipolare a 5 fili risulta invece inutilizzabile perchè necessita di");
  s.at(21, 1, " una interfaccia e del codice necessario al pilotaggio. In futuro forse... ;-) ");
  s.at(23, 1, "                   << Premere un tasto per tornare al programma>>");
  s.keys.waitAnyKey();
  return Screen(configurationMenu);
}

Screen saveQuestion(Session& s) {
  s.text().setWindow();
  s.text().setRows(25);
  s.text().clear();
  s.at(23, 1, "  S = Confermi           N = Interrompe la configurazione          F10 = EXIT ");
  s.at(12, 26, "Vuoi salvare i dati  (S / N) ? ");
  return s.keys.waitChoice({"S", "N"}) == "S" ? Screen(saveSequence) : Screen(abortedNotice);
}

Screen abortedNotice(Session& s) {
  s.text().clear();
  s.at(12, 17, "ATTENZIONE PROCEDURA DI CONFIGURAZIONE INTERROTTA");
  s.at(13, 28, "RICOMINCIARE DALL'INIZIO !");
  s.config.ratio = 0;
  s.config.stepsPerRev = 0;
  s.at(21, 24, "<  Premi un tasto per continuare  >");
  s.keys.waitAnyKey();
  s.text().clear();
  return Screen(configurationMenu);
}

}  // namespace talverno
