// SPDX-License-Identifier: GPL-2.0-or-later
// The transition table of the whole program: from each screen, each key the
// screen defines leads to the screen named, recognised by a text it shows.
#include <gtest/gtest.h>

#include <string>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

// Checks single steps between screens by replaying, for each row of a table, the keys that reach a
// screen plus one more key, then looking for a known text at a fixed row and column. Every row
// starts a new Session, so no row depends on what an earlier one configured or left behind. A
// second test takes a shorter list of routes and presses F10 on each, expecting the closing screen
// and exit status 0.
struct Transition {
  const char* screen;  // the screen the keys lead to, then the key pressed there
  // Keys from the start of the program. A route with keys must end in a blank, because the key
  // under test is appended to it directly.
  std::string reach;
  const char* key;
  // Used only in the failure message, like the screen's own name; what is compared is the marker
  // at its row and column.
  const char* next;  // the screen expected, by its marker
  int row, column;
  // The beginning of the text is enough, but it should not also stand at that place on the screen
  // being left, or a key that does nothing would pass.
  const char* marker;
};

using namespace routes;
// Routes carry their set-up with them. The save sequence, for instance, is reached with only the
// motor calibrated, which is why its marker is the warning that no reducer is configured.
const Transition kTable[] = {
    {"intro", "", "S", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"intro", "", "N", "load sequence", 1, 12, "FILE DI CONFIGURAZIONE PRESENTI"},
    {"configuration menu", "S ", "<Esc>", "start-up, intro", 19, 21, "Vuoi configurare il sistema"},
    {"configuration menu", "S ", "1", "unipolar notice", 1, 34, "ATTENZIONE !"},
    {"configuration menu", "S ", "2", "motor calibration", 2, 22, "PROCEDURA PER LA TARATURA DEL MOTORE"},
    {"configuration menu", "S ", "3", "ratio question", 5, 20, "Conosci il rapporto di riduzione"},
    {"unipolar notice", "S 1 ", "x", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"motor calibration", "S 2 ", "<Esc>", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"calibration accepted", "S 2 T ", "S", "save question", 12, 26, "Vuoi salvare i dati"},
    {"reducer first question", "S 3 ", "<Esc>", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"ratio accepted", "S 3 S 2 <Enter> ", "S", "save question", 12, 26, "Vuoi salvare i dati"},
    {"save question", "S 2 T S ", "S", "save sequence", 9, 15, "ATTENZIONE ! NON E' STATO CONFIGURATO IL RIDUTTORE"},
    {"save question", "S 2 T S ", "N", "configuration-aborted notice", 12, 17,
     "ATTENZIONE PROCEDURA DI CONFIGURAZIONE INTERROTTA"},
    {"save sequence", "S 2 T S S ", "<Esc>", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"configuration-aborted notice", "S 2 T S N ", "x", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"load confirmation", "N prova <Enter> ", "<Esc>", "start-up, intro", 19, 21, "Vuoi configurare il sistema"},
    {"load confirmation", "N prova <Enter> ", "S", "configuration summary", 3, 15,
     "IL FILE DI CONFIGURAZIONE E' STATO LETTO"},
    {"configuration summary", "N prova <Enter> S ", "x", "positioning", 1, 7, "Angolo al centro"},
    {"positioning", toPositioning(), "<Esc>", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"positioning", toPositioning(), "<Space>", "mode choice", 7, 13, "VUOI IL FUNZIONAMENTO AUTOMATICO O MANUALE"},
    {"mode choice", toModeChoice(), "A", "automatic inputs", 2, 28, "FUNZIONAMENTO AUTOMATICO"},
    {"mode choice", toModeChoice(), "M", "manual inputs", 2, 28, "FUNZIONAMENTO MANUALE"},
    {"mode choice", toModeChoice(), "<Esc>", "positioning", 1, 7, "Angolo al centro"},
    {"automatic run", toAutomaticRun(), "<Esc>", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"automatic run", toAutomaticRun(), "P", "positioning", 1, 7, "Angolo al centro"},
    {"automatic run", toAutomaticRun(), "<F2>", "end screen", 11, 33, "TERMINE PROGRAMMA !"},
    {"manual run", toManualRun(), "<Esc>", "configuration menu", 15, 33, "Seleziona 1 - 3"},
    {"manual run", toManualRun(), "<F2>", "end screen", 11, 33, "TERMINE PROGRAMMA !"},
    {"end screen", toEndScreen(), "R", "positioning", 1, 7, "Angolo al centro"},
    {"end screen", toEndScreen(), "<Esc>", "load sequence", 1, 12, "FILE DI CONFIGURAZIONE PRESENTI"},
    {"error screen", "N nessuno <Enter> S ", "x", "load sequence", 1, 12, "FILE DI CONFIGURAZIONE PRESENTI"},
};

TEST(TransitionTable, EveryKeyLeadsToItsScreen) {
  for (const Transition& t : kTable) {
    Session s;
    // The snapshot follows the key, so it shows the screen the key led to.
    s.run(t.reach + t.key + " <snap next>");
    EXPECT_AT(s, "next", t.row, t.column, t.marker)
        << "from the " << t.screen << ", " << t.key << " should lead to the " << t.next;
  }
}

TEST(TransitionTable, F10EndsTheProgramWhereverItIsEnabled) {
  // The routes are picked by hand, so a new screen gets this check only when its route is added
  // here.
  const std::string where[] = {"", "S ", "S 1 ", "S 2 ", "S 2 T S ", toPositioning(), toModeChoice(), toEndScreen()};
  for (const std::string& reach : where) {
    Session s;
    // The status shows that the program ended normally, and the snapshot that it passed through
    // the closing screen on the way.
    EXPECT_EQ(s.run(std::string(reach) + "<F10> <snap closing> x"), 0) << reach;
    EXPECT_AT(s, "closing", 8, 37, "TALVERNO");
  }
}

}  // namespace
}  // namespace talverno::testing
