// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/division/InputSteps.hpp"

#include <string>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/Translate.hpp"
#include "division/GeometryChecks.hpp"
#include "screens/division/WarningBox.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"

namespace talverno {

using console::TrapKey;

// Runs the dialogue steps that the division input screens have in common, writing at fixed rows
// and storing the answers in the session's job. startInputScreen comes first, because it replaces
// the job, empties the program and takes the job mode from the session's division mode; an answer
// stored earlier would be lost. The lengths and the material check follow, and modifyQuestion then
// picks the next screen from the last key.
void startInputScreen(Session& s, const char* title) {
  s.job = DivisionJob{};
  s.programIncrements.clear();
  s.programText.clear();
  s.jobMode = s.divisionMode;
  s.text().setWindow();
  s.text().setRows(25);
  s.text().clear();
  at(s, 1, 1, std::string(80, '*'));
  at(s, 2, 1, std::string(27, ' ') + console::tr(title));
  at(s, 3, 1, std::string(80, '*'));
  at(s, 4, 1, std::string(7, ' ') + console::tr("NOTA : digitare le misure separate dal punto, non usare la virgola"));
}

float nonZeroLength(Session& s, int row, const char* prompt) {
  while (true) {
    s.text().moveTo(row, 21);
    float v = s.keys.inputSingle(console::trCp437(prompt), console::EntryForm::Plain);
    if (v != 0) return v;
    s.console.beep();
    s.text().moveTo(row, 21);
    // Sixty blanks from column 21 end exactly at column 80, so a refused entry is wiped without
    // touching the next row.
    s.text().write(std::string(60, ' '));
  }
}

bool materialAccepted(Session& s) {
  const DivisionJob& j = s.job;
  if (materialLeft(j)) return true;
  s.console.beep();
  drawWarningBox(s, 14, 21,
                 {{15, 36, console::N_("ATTENZIONE !!!")},
                  {17, 6, console::N_("IL MATERIALE TRA IL BORDO UTENSILE E IL BORDO DELL'OGGETTO DA DIVIDERE")},
                  {18, 34, console::N_("E' UGUALE A 0")},
                  {20, 31, console::N_("CONTINUARE ? ( S / N )")}});
  // The box is still on the screen when this returns. After S the caller blanks its rows; after N
  // the input screen starts again and clears everything.
  return s.keys.waitChoice({"S", "N"}) == "S";
}

void askObjectDiameter(Session& s, int row) {
  s.job.objectDiameter = nonZeroLength(s, row, "DIAMETRO DELL'OGGETTO DA DIVIDERE  ? ");
}

bool askToolAndDistance(Session& s, int row) {
  s.job.toolDiameter = nonZeroLength(s, row, "DIAMETRO DELL'UTENSILE UTILIZZATO ? ");
  s.job.centreDistance = nonZeroLength(s, row + 1, "DISTANZA DAL CENTRO DELLE DIVISIONI ? ");
  if (!materialAccepted(s)) return false;
  blankRows(s, 14, 21);
  return true;
}

void interferenceWarning(Session& s, const char* lastRemedy) {
  s.console.beep();
  drawWarningBox(s, 13, 22,
                 {{14, 36, console::N_("ATTENZIONE !!!")},
                  {15, 31, console::N_("INTERFERENZA DIVISIONI !")},
                  {17, 4, console::N_("Per continuare si deve : - diminuire il diametro dell'utensile -")},
                  {18, 29, console::N_("- aumentare la distanza dal centro    -")},
                  {19, 29, lastRemedy},
                  {21, 25, console::N_("< Premere un tasto per continuare >")}});
  s.keys.waitAnyKey();
  blankRows(s, 13, 22);
  // These are the rows askToolAndDistance fills when it is called with row 11, so a screen that
  // uses this warning must ask there.
  blankRows(s, 11, 12);
}

Screen modifyQuestion(Session& s, int row, Screen again, Screen run) {
  at(s, 23, 1, " ESC = Torna al posizionamento   S = Riconfigura    N = Prosegue   F10 = EXIT");
  s.applyTraps(kTraps.on(TrapKey::F10, exitProgram));
  at(s, row, 22, "Vuoi modificare i parametri (S / N) ? ");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "S", "N"});
  if (key == console::keys::kEsc) return Screen(positioning);
  // Set for N alone: Esc and S leave the flag as it was.
  if (key == "N") s.jobToStart = true;  // the run that follows is a new job
  return key == "S" ? again : run;
}

}  // namespace talverno
