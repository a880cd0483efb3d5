// SPDX-License-Identifier: GPL-2.0-or-later
// The manual division run: the workpiece turned with the arrows, positions
// stored with the space bar and tested against the one stored before; its help.
#include <cmath>
#include <cstdlib>
#include <string>

#include "division/DivisionPlan.hpp"
#include "division/GeometryChecks.hpp"
#include "console/Key.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::Point;
using console::TrapKey;

namespace {

const char* kPositionRow = "   ####.###        ####.###           ####.##                   ####   ";

Screen manualHelp(Session& s);
Screen manualScreen(Session& s);

struct Position {
  double x, y;  // mm
  Point at;     // pixels
};

Position present(const Session& s) {
  const double p = s.manual.positionAngle * kDivisionPi / 180.0;
  Position pos;
  pos.x = s.job.centreDistance * std::cos(p);
  pos.y = s.job.centreDistance * std::sin(p);
  pos.at = drawingPosition(s.job, pos.x, pos.y);
  return pos;
}

void writePositionLine(Session& s) {
  const Position pos = present(s);
  const float angle = s.manual.positionAngle;
  s.text().moveTo(2, 1);
  s.text().writeFormatted(kPositionRow, {pos.x, pos.y, static_cast<double>(std::fabs(angle)),
                                          static_cast<double>(s.manual.stepsFromReference)});
}

void drawCrosshairAndRim(Session& s) {
  const double h = 2.0 * s.job.objectDiameter;  // millimetres taken as pixels
  s.drawing().line({320 - h, 240}, {320 + h, 240}, 3, 0xF000);
  s.drawing().line({320, 240 - h}, {320, 240 + h}, 3, 0xF000);
  s.drawing().circle({320, 240}, 200, 14);
}

void moveOneStep(Session& s, bool up) {
  s.at(58, 1, " C = Cancella         F2 = Finito          ESC = Menù Config.        F10 = EXIT");
  s.applyTraps(kTraps.off(TrapKey::F1));
  const double toolRadius = toolRadiusPixels(s.job);
  s.drawing().circle(present(s).at, toolRadius, 0);
  s.manual.stepsFromReference += up ? 1 : -1;
  s.manual.positionAngle = static_cast<float>(static_cast<double>(s.manual.stepsFromReference) * 360.0 / s.scale.stepsPerTurn);
  const Point next = present(s).at;
  StepDrawing tool;
  tool.beforeClockLow = [&s, next, toolRadius] { s.drawing().circle(next, toolRadius, 13); };
  const StepperPort::Move move(s.port);
  s.moveWorkpiece(up ? Direction::CounterClockwise : Direction::Clockwise, 1, s.approach(), AfterMove::Hold, tool);
  writePositionLine(s);
  s.port.idle();
}

void storePosition(Session& s) {
  ManualRunState& m = s.manual;
  const Point at = present(s).at;
  const double ring = toolRadiusPixels(s.job) + 1;
  s.drawing().pixel(at, 13);
  s.drawing().circle(at, ring, 15);
  const float candidate = static_cast<float>(m.positionAngle * kDivisionPi / 180.0);
  const Position pos = present(s);
  const JobPoint point{s.manualPointsStored + 1, pos.x, pos.y, std::fabs(m.positionAngle), m.stepsFromReference};
  if (m.storedSlot == 1) {
    m.lastStoredAngle = candidate;
    m.storedSlot = 2;
    s.recordPoint(point);
    ++s.manualPointsStored;
    return;
  }
  if (positionsApart(s.job, candidate, m.lastStoredAngle)) {
    m.lastStoredAngle = candidate;
    s.recordPoint(point);
    ++s.manualPointsStored;
    return;
  }
  s.text().setWindow(39, 43);
  s.at(40, 35, "ATTENZIONE !!!");
  s.at(42, 30, "INTERFERENZA DIVISIONI !");
  s.keys.pause(3);
  s.text().clear();
  s.text().setWindow(29, 31);
  s.at(30, 45, "Rif. a 0 gradi");
  s.text().setWindow(2, 3);
  drawCrosshairAndRim(s);
  s.drawing().pixel(at, 0);
  s.drawing().circle(at, ring, 0);
}

console::Help manualHelpPages() {
  using console::placedTexts;
  return {
      {25, placedTexts({
               {2, 24, "   GUIDA SUL FUNZIONAMENTO MANUALE"},
               {4, 2, "Tramite le frecce Su e Giu è possibile fare ruotare il pezzo in modo da trova-"},
               {5, 2, "re il punto di allineamento con l'utensile. Tale posizione verrà memorizzata "},
               {6, 2, "premendo la Barra Spaziatrice e confermata da un beep."},
               {7, 2, "Durante il funzionamento in manuale, il sofware tiene sotto controllo il posi-"},
               {8, 2, "zionamento dell'utensile e segnala un messaggio di errore se esiste l'interfe-"},
               {9, 2, "renza tra due divisioni contigue. Verrà in pratica copiuta la comparazione tra"},
               {10, 2, "il diametro dell'utensile utilizzato e la distanza tra le divisioni memoriz-"},
               {11, 2, "zate con la barra spaziatrice, se il diametro dell'utensile è maggiore di que-"},
               {12, 2, "sta distanza divisa per due, si ha la visualizzazione del messaggio di errore "},
               {13, 2, "e l'ultimo punto non viene memorizzato."},
               {14, 2, "Il programma esegue questi calcoli SOLO in modo seriale, cioè tra un punto "},
               {15, 2, "memorizzato ed il successivo o precedente. A causa della grossa quantità di  "},
               {16, 2, "calcoli che deve essere effettuata e conseguente rallentamento dell'applica-"},
               {17, 2, "zione, non è stato possibile inserire tale funzione in modo da controllare il"},
               {18, 2, "punto da memorizzare con tutti gli altri già memorizzati."},
               {19, 2, "Come per il funzionamento automatico di ogni punto verranno fornite le coor-"},
               {20, 2, "dinate X e Y in mm rispetto al centro dell'oggetto da dividere, l'angolo al "},
               {21, 2, "centro ed il numero di passi eseguiti dal motore per portarsi in posizione."},
               {23, 16, "Pagina 1/2. Premere un tasto per la pagina successiva"},
           })},
      {25, placedTexts({
               {2, 2, "NOTA: il funzionamento manuale è stato inserito per permettere una serie di "},
               {3, 2, "divisioni anche solo su una porzione dell'oggetto ( per esempio la necessità"},
               {4, 2, "di eseguire un certo numero  di divisioni su un settore circolare )."},
               {6, 2, "Premendo il tasto F si termina la sequenza ed il programma chiede se conti- "},
               {7, 2, "nuare per un altro ciclo di divisioni oppure uscire dal programma."},
               {9, 2, "Con il tasto C si cancella lo schermo. Questa funzione è stata inserita per "},
               {10, 2, "poter visualizzare la sequenza di divisioni come se fosse un'anteprima del "},
               {11, 2, "lavoro che si andrà a svolgere (ovviamente senza l'interfaccia del motore col-"},
               {12, 2, "legata )."},
               {23, 16, "Pagina 2/2. Premere un tasto per tornare al programma"},
               {24, 16, "F1 = PER RIVEDERE"},
           })},
  };
}

Screen manualHelp(Session& s) {
  s.pager.show(manualHelpPages());
  s.text().clear();
  return Screen(manualScreen);
}

// The run screen, built on entry, after C and after the help; then the loop.
Screen manualScreen(Session& s) {
  ManualRunState& m = s.manual;
  s.text().setWindow();
  s.drawing().enter(60);
  s.at(58, 1, " F1 = HELP     C = Cancella     F2 = Finito     ESC = Menù Config.   F10 = EXIT");
  s.at(30, 45, "Rif. a 0 gradi");
  s.text().moveTo(52, 13);
  s.text().write("\x18\x19");
  s.at(53, 5, "< Posizionamento >");
  s.at(52, 60, "Barra Spaziatrice");
  s.at(53, 55, "< Memorizza la Posizione >");
  s.at(1, 1, "    X Coord         Y Coord       Angolo al centro          N° di passi");
  s.text().setWindow(2, 3);
  drawCrosshairAndRim(s);
  s.drawing().circle(present(s).at, toolRadiusPixels(s.job), 13);
  writePositionLine(s);
  while (true) {
    // Back to 0 at a whole turn: with fine steps a bound of 359 degrees
    // would call the workpiece at its reference while it is short of it.
    if (std::labs(m.stepsFromReference) >= s.scale.stepsPerTurn) {
      m.stepsFromReference = 0;
      m.positionAngle = 0;
    }
    const std::string key = s.keys.waitKey();
    if (key == console::keys::kUp || key == console::keys::kDown) {
      moveOneStep(s, key == console::keys::kUp);
    } else if (key == " ") {
      s.console.beep();
      storePosition(s);
    } else if (console::isLetter(key, 'C')) {
      s.text().setWindow();
      s.text().clear();
      return Screen(manualScreen);
    } else if (key == console::keys::kF2) {
      s.applyTraps(kTraps.off(TrapKey::F1));
      s.endJobRecord("F2");
      return Screen(endScreen);
    } else if (key == console::keys::kEsc) {
      s.applyTraps(kTraps.off(TrapKey::F1));
      s.endJobRecord("Esc");
      return Screen(configurationMenu);
    }
  }
}

}  // namespace

Screen manualRun(Session& s) {
  s.manual = ManualRunState{};
  s.startJobRecord(false);
  // The reference is reached with the gears bearing on the approach side.
  s.makeMoves(s.gears.takeUp(s.approach()), AfterMove::Hold);
  s.port.idle();
  return Screen(manualScreen);
}

std::span<const ScreenSpec> manualScreens() {
  // F2 is read by the run itself.
  static constexpr TrapPolicy kRun = kTraps.allOff().on(TrapKey::F1, manualHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"manual run", manualRun, kRun},
      {"manual run screen", manualScreen, kRun},
      {"manual help", manualHelp, kRun},
  };
  return kScreens;
}

}  // namespace talverno
