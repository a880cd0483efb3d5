// SPDX-License-Identifier: GPL-2.0-or-later
// The automatic division run: one division per space bar press, the points
// table and the drawing to scale; its help.
#include <string>

#include "division/DivisionPlan.hpp"
#include "console/Key.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

const char* kPointRow = "  ###     ####.###  ####.###         ####.##                         #### ";

Screen automaticHelp(Session& s);

Direction runDirection(const Session& s) { return s.job.clockwise ? Direction::Clockwise : Direction::CounterClockwise; }


// F2: one more division in the run's sense, then the end screen. F1 and F2
// are off first, so that a second F2 cannot start the completion again.
Screen completion(Session& s) {
  const long steps = stepsToPoint(s.divisionMode, s.scale.stepsPerTurn, s.job.divisionCount, s.automaticPoint + 1);
  s.recordMoveStart(1, steps);  // round to the reference
  s.moveWorkpiece(runDirection(s), steps, runDirection(s), AfterMove::Idle);
  s.endJobRecord("F2");
  return Screen(endScreen);
}

void leaveRun(Session& s, const char* how) {
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F2));
  s.endJobRecord(how);
}

void drawPoint(Session& s, const PointRecord& r) {
  const console::Point at = drawingPosition(s.job, r.x, r.y);
  s.drawing().lineTo(at, 10, 0xF000);
  s.drawing().pixel(at, 13);
  s.drawing().circle(at, toolRadiusPixels(s.job), 13);
}

console::Help automaticHelpPages() { return helpPages("automatic", {25, 25}, HelpLayout::Placed); }

Screen automaticHelp(Session& s) {
  s.pager.show(automaticHelpPages());
  s.text().clear();
  return Screen(automaticRun);
}

}  // namespace

Screen automaticRun(Session& s) {
  const DivisionJob& job = s.job;
  s.text().setWindow();
  s.drawing().enter(60);
  s.at(1, 1, " N°Punto   X Coord   Y Coord      Angolo al centro              Passi eseguiti");
  s.at(58, 1, "  F1 = HELP   C = Cancella   P = Posizionam.   ESC = Menù Config.   F10 = EXIT");
  s.at(30, 45, "Rif. a 0 gradi");
  s.at(56, 4, "< Premi la Barra Spaziatrice");
  s.at(56, 50, "per il punto successivo >");
  s.drawing().circle({320, 240}, 200, 14);

  const int points = pointCount(job);
  s.startJobRecord(true);
  // Every point approached in the run's sense: the lash taken up before the first.
  s.makeMoves(s.gears.takeUp(runDirection(s)), AfterMove::Hold);
  int tableRow = 3;
  StepDrawing divisionStep;
  divisionStep.roundsAfterClockLow = 5;
  for (int i = 0; i < points; ++i) {
    s.automaticPoint = i;
    if (i >= 1) {
      const long steps = stepsToPoint(s.divisionMode, s.scale.stepsPerTurn, job.divisionCount, i);
      s.recordMoveStart(i + 1, steps);
      s.moveWorkpiece(runDirection(s), steps, runDirection(s), AfterMove::Hold, divisionStep);
    }
    const PointRecord r = pointRecord(job, s.scale, i, s.divisionMode);
    // On the disk as soon as the point is reached: after a crash the last row
    // is the last division made.
    const long steps = pointSteps(s.divisionMode, s.scale.stepsPerTurn, job.divisionCount, i);
    const double error = pointAngleError(s.scale, job.divisionCount, i, steps);
    s.recordPoint({r.pointNumber, r.x, r.y, r.centreAngle, steps, true, true, error,
                   error * kDivisionPi / 180.0 * static_cast<double>(job.centreDistance)});
    drawPoint(s, r);
    s.text().moveTo(tableRow, 1);
    s.text().writeFormatted(kPointRow, {static_cast<double>(r.pointNumber), static_cast<double>(r.x),
                                        static_cast<double>(r.y), r.centreAngle, r.stepsDone});
    s.text().write(std::string(74, ' '));
    if (++tableRow == 54) tableRow = 3;

    if (i == points - 1) {
      s.console.beep();
      s.applyTraps(kTraps.off(TrapKey::F1));
      for (int row = 54; row <= 56; ++row) s.at(row, 1, std::string(76, ' '));
      s.at(56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
      s.at(58, 1, std::string(30, ' ') + "F2 = PER CONTINUARE" + std::string(19, ' ') + "F10 = EXIT");
      while (true) s.keys.waitKey();  // only the traps F2 and F10 act now
    }
    while (true) {
      const std::string key = s.keys.waitKey();
      if (key == " ") {
        s.applyTraps(kTraps.off(TrapKey::F1));
        s.at(58, 1, " C = Cancella        P = Posizionam.        ESC = Menù Config.      F10 = EXIT");
        break;
      }
      if (key == console::keys::kEsc) {
        leaveRun(s, "Esc");
        return Screen(configurationMenu);
      }
      if (console::isLetter(key, 'P')) {
        leaveRun(s, "P");
        s.text().clear();
        return Screen(positioning);
      }
      if (console::isLetter(key, 'C')) {
        const long back = stepsBack(s.divisionMode, s.scale.stepsPerTurn, job.divisionCount, i);
        s.recordMoveStart(1, back);
        s.moveWorkpiece(runDirection(s), back, runDirection(s), AfterMove::Idle);
        s.text().clear();
        return Screen(automaticRun);
      }
    }
  }
  return Screen(endScreen);
}

std::span<const ScreenSpec> divisionScreens() {
  static constexpr TrapPolicy kInput = kTraps.allOff();
  static constexpr TrapPolicy kRun = kTraps.allOff().on(TrapKey::F1, automaticHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"automatic inputs", automaticInput, kInput},
      {"manual inputs", manualInput, kInput},
      {"automatic run", automaticRun, kRun.on(TrapKey::F2, completion)},
      // A second F2 cannot start the completion again.
      {"completion", completion, kTraps.allOff().on(TrapKey::F10, exitProgram)},
      {"automatic help", automaticHelp, kRun},
  };
  return kScreens;
}

}  // namespace talverno
