// SPDX-License-Identifier: GPL-2.0-or-later
// The start-up sequence and the intro screen.
#include <cstdint>
#include <string>

#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Translate.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {
namespace {

using console::TrapKey;

// The start-up's blank second, slept to its end (the steps are timed on
// the clock, so no count of it is kept): keys typed in it wait in the
// buffer, traps fire.
void waitTheStartUpSecond(Session& s) { s.console.waitUntil(s.console.now() + 1.0); }

void drawIntro(Session& s) {
  s.text().clear();
  at(s, 3, 19, "PROGRAMMA TALVERNO VER 2.0");
  write(s, "  - edizione per Linux");
  at(s, 5, 2, "Questo programma serve ad eccitare un motore passo passo bipolare, utilizzando");
  at(s, 6, 2, "una elettronica costruita con la classica coppia di integrati L297 e L298.");
  at(s, 7, 2, "Il software, la prima volta che si lancia, chiede di essere configurato e crea");
  at(s, 8, 2, "una cartella TALVERNO nel drive C: e un file di configurazione denominato ");
  at(s, 9, 2, "PROVA.TAV con 48 passi per giro e con rapporto di riduzione di a 1 : 1 .");
  at(s, 10, 2, "Quest'ultimo può essere mantenuto oppure sovrascritto al successivo riavvio,");
  at(s, 11, 2, "scegliendo di configurare il sistema.");
  at(s, 12, 2, "Al riavvio il SW controlla se esiste un file di configurazione con estensione");
  at(s, 13, 2, ".TAV e permette di scegliere quello preferito, oppure di crearne un'altro in ");
  at(s, 14, 2, "base alle proprie scelte. ");
  at(s, 15, 2, "Il motore si può collegare ad un piatto girevole sul quale posizionare l'og-");
  at(s, 16, 2, "getto da dividere, oppure, come nel mio caso, è stato collegato al mandrino di ");
  at(s, 17, 2, "un piccolo tornio per poter eseguire delle divisioni radiali oltre che assiali.");
  // The text above is the program's own; the folder it names is, on this
  // computer, the work directory: said once, on a blank row under it.
  const std::string lead = console::trCp437("La cartella TALVERNO, su questo computer : ");
  std::string folder = console::cp437(s.workDir.string());
  const std::size_t room = 78 - lead.size();
  if (folder.size() > room) folder = "..." + folder.substr(folder.size() - (room - 3));
  s.text().moveTo(21, 2);
  s.text().write(lead + folder);
  at(s, 23, 23, "              F10 = EXIT ");
  at(s, 19, 21, "Vuoi configurare il sistema (S / N) ? ");
}

}  // namespace

Screen startUp(Session& s) {
  s.text().selectText();
  s.text().setWindow();
  s.text().clear();
  waitTheStartUpSecond(s);
  s.text().setRows(25);
  s.text().clear();
  s.portAddress = s.discoverPort();
  return Screen(introduction);
}

Screen introduction(Session& s) {
  firstRunSetUp(s);
  removeStaleSaves(s.workDir);
  drawIntro(s);
  return s.keys.waitChoice({"S", "N"}) == "S" ? Screen(configurationMenu) : Screen(loadSequence);
}

}  // namespace talverno
