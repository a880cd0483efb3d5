// SPDX-License-Identifier: GPL-2.0-or-later
// The automatic and manual input screens: the division request and its checks.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "division/DivisionPlan.hpp"
#include "division/GeometryChecks.hpp"
#include "screens/division/InputSteps.hpp"
#include "screens/division/WarningBox.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// Where each count goes in the screen number form, from (row, column) on: a
// new row at column 1 when an item would pass column 80. Stops before
// `lastRow` would be passed, and on that row before `lastColumn`.
struct Placed {
  int row, column;
  std::string item;
};
std::vector<Placed> placeCounts(const std::vector<int>& counts, int row, int column, int lastRow, int lastColumn = 80) {
  std::vector<Placed> placed;
  for (int n : counts) {
    std::string item = console::screenNumber(n);
    const int end = column + static_cast<int>(item.size()) - 1;
    if (row == lastRow && end > lastColumn) break;
    if (end > 80) {
      if (row == lastRow) break;
      ++row;
      column = 1;
    }
    placed.push_back({row, column, item});
    column += static_cast<int>(item.size());
  }
  return placed;
}

void writePlaced(console::TextScreen& t, const std::vector<Placed>& placed) {
  for (const Placed& p : placed) {
    t.moveTo(p.row, p.column);
    t.write(p.item);
  }
}

constexpr int kListColumn = 27;  // after 14 blanks and "divisioni - "

// The possible divisions from row 7 on, kept within rows 7 to 9.
void possibleDivisions(Session& s, const std::vector<int>& counts) {
  console::TextScreen& t = s.text();
  t.moveTo(7, 1);
  t.write(std::string(14, ' ') + console::tr("divisioni - "));
  const auto placed = placeCounts(counts, 7, kListColumn, 9);
  if (placed.size() == counts.size()) {
    writePlaced(t, placed);
    return;
  }
  // A longer list (shown whole on its page) ends in "..." at the end of row 9.
  writePlaced(t, placeCounts(counts, 7, kListColumn, 9, 77));
  t.moveTo(9, 78);
  t.write("...");
}

// When the list is longer than rows 7 to 9 hold, a page of its own shows it
// whole first, so that no possible count is hidden.
void fullListPage(Session& s, const std::vector<int>& counts) {
  if (placeCounts(counts, 7, kListColumn, 9).size() == counts.size()) return;
  console::TextScreen& t = s.text();
  t.setWindow();
  t.setRows(43);
  t.clear();
  at(s, 1, 1, std::string(80, '*'));
  at(s, 2, 1, std::string(27, ' ') + console::tr("DIVISIONI POSSIBILI"));
  at(s, 3, 1, std::string(80, '*'));
  writePlaced(t, placeCounts(counts, 5, 1, 40));
  at(s, 42, 25, "< Premere un tasto per continuare >");
  s.keys.waitAnyKey();
}

// Row 24 where a turn of the workpiece is not a whole number of steps: its
// steps and the whole count the board makes, in the shorter form where the
// longer would run past the row.
void turnNote(Session& s, const char* longer, const char* shorter) {
  const std::string exact = console::screenNumber(s.scale.exactStepsPerTurn);
  const std::string whole = console::screenNumber(static_cast<double>(s.scale.stepsPerTurn));
  const std::string text = console::trf(longer, exact.c_str(), whole.c_str());
  at(s, 24, 1, console::cp437(text).size() <= 79 ? text : console::trf(shorter, exact.c_str(), whole.c_str()));
}

}  // namespace

Screen automaticInput(Session& s) {
  DivisionJob& j = s.job;
  const DriveScale& d = s.scale;
  const std::vector<int> counts = possibleDivisionCounts(d);
  fullListPage(s, counts);
  startInputScreen(s, "FUNZIONAMENTO AUTOMATICO");
  at(s, 5, 1, " ATTENZIONE : Durante il funzionamento automatico, con il motore e con il");
  at(s, 6, 1, std::string(14, ' ') + console::tr("rapporto di riduzione scelto sono possibili le seguenti "));
  possibleDivisions(s, counts);
  // A turn of the workpiece that is not a whole number of steps: the
  // divisions are judged, made and shown on the steps the board makes.
  if (!wholeStepsPerTurn(d))
    turnNote(s, console::N_(" NOTA : un giro del pezzo è di%spassi, le divisioni si fanno su%spassi"),
             console::N_(" NOTA : un giro è di%spassi, le divisioni si fanno su%spassi"));

  askObjectDiameter(s, 10);
  while (true) {  // from the tool diameter on, after an interference
    if (!askToolAndDistance(s, 11)) return Screen(automaticInput);
    while (true) {  // the number of divisions, after an angle warning
      if (d.stepsPerTurn < 2) {
        at(s, 15, 21, "N° DI DIVISIONI ? ");
        at(s, 17, 6, "Nessuna divisione possibile con questa configurazione del motore.");
        at(s, 23, 1, " ESC = Torna al posizionamento");
        s.keys.waitChoice({console::keys::kEsc});
        return Screen(positioning);
      }
      while (true) {
        s.text().moveTo(15, 21);
        const float count = s.keys.inputSingle(console::trCp437("N° DI DIVISIONI ? "), console::EntryForm::Plain);
        if (count >= 2 && static_cast<double>(count) <= d.stepsPerTurn) {
          setDivisionCount(j, count, d);
          break;
        }
        s.console.beep();
        at(s, 15, 21, std::string(38, ' '));
      }
      if (wholeStepsPerDivision(d, j.divisionCount)) break;
      const bool nearest = s.divisionMode == DivisionMode::Nearest;
      std::vector<BoxLine> box = {
          {14, 36, console::N_("ATTENZIONE !!!")},
          {15, 8, console::N_("L'angolo al centro tra due divisioni contigue non è divisibile per")},
          {16, 22, console::N_("quello formato tra i passi del motore.")},
          {18, 16, console::N_("Per continuare si deve cambiare il numero di divisioni")},
          {20, 25, console::N_("< Premere un tasto per continuare >")}};
      // Divisions by the nearest step: the error each point may have, and
      // the choice to go on with it.
      if (nearest) {
        const std::string degrees = console::roundedNumber(
            RunPlan::equal(DivisionMode::Nearest, d.stepsPerTurn, j.divisionCount).largestError(d), 4);
        box.push_back({17, 12, console::trf("Errore massimo con il passo più vicino: %s gradi", degrees.c_str())});
        box[3] = {18, 10, console::N_("Un tasto prosegue con il passo più vicino, ESC cambia il numero")};
      }
      drawWarningBox(s, 13, 21, box);
      const std::string key = s.keys.waitKey();
      blankRows(s, 13, 21);
      if (nearest && key != console::keys::kEsc) break;
    }
    if (divisionsApart(j)) break;
    interferenceWarning(s, "- diminuire il numero di divisioni    -");
  }
  at(s, 17, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ");
  j.clockwise = s.keys.waitChoiceShown({"O", "A"}) == "O";
  return modifyQuestion(s, 20, Screen(automaticInput), Screen(automaticRun));
}

Screen manualInput(Session& s) {
  DivisionJob& j = s.job;
  startInputScreen(s, "FUNZIONAMENTO MANUALE");
  at(s, 5, 1, " ATTENZIONE : il massimo numero di divisioni permesso dall'accoppiamento ");
  at(s, 6, 1, std::string(14, ' ') + console::tr("tra il motore e il riduttore è uguale a "));
  s.text().write(console::screenNumber(static_cast<int>(s.scale.stepsPerTurn)));
  // The same note: the angles shown are those of the steps made.
  if (!wholeStepsPerTurn(s.scale))
    turnNote(s, console::N_(" NOTA : un giro del pezzo è di%spassi, non%s: gli angoli sono dei passi fatti"),
             console::N_(" NOTA : un giro è di%spassi, non%s: angoli dei passi fatti"));

  askObjectDiameter(s, 9);
  while (true) {
    if (!askToolAndDistance(s, 10)) return Screen(manualInput);
    if (toolClearOfCentre(j)) break;
    s.console.beep();
    drawWarningBox(s, 14, 22,
                   {{15, 36, console::N_("ATTENZIONE !!!")},
                    {16, 31, console::N_("INTERFERENZA DIVISIONI !")},
                    {18, 4, console::N_("Per continuare si deve : - diminuire il diametro dell'utensile -")},
                    {19, 29, console::N_("- aumentare la distanza dal centro    -")},
                    {21, 25, console::N_("< Premere un tasto per continuare >")}});
    s.keys.waitAnyKey();
    blankRows(s, 14, 22);
    blankRows(s, 10, 11);
  }
  return modifyQuestion(s, 18, Screen(manualInput), Screen(manualRun));
}

}  // namespace talverno
