// SPDX-License-Identifier: GPL-2.0-or-later
// The automatic division run: one division per space bar press, the points
// table and the drawing to scale; its help.
#include <cmath>
#include <string>
#include <vector>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "division/DivisionPlan.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/RunRecord.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

// The steps field reaches left into the blanks before it, so that a count
// of up to seven digits stands in its column (no "%" where the column has room).
const char* kPointRow = "  ###     ####.###  ####.###         ####.##                      ####### ";

Screen automaticHelp(Session& s);

Direction runDirection(const Session& s) {
  return s.job.clockwise ? Direction::Clockwise : Direction::CounterClockwise;
}
long runSign(const Session& s) { return s.job.clockwise ? -1 : 1; }

// Where the workpiece stands: steps from the run's reference in its sense.
long runSteps(const Session& s) { return runSign(s) * (s.motion.position() - s.runOrigin); }

// Says where a move cut short by the stop key left the workpiece, on row
// 57, and records it.
void showStopped(Session& s, int towards) {
  const long steps = runSteps(s);
  const long turn = s.scale.stepsPerTurn;
  const double angle = s.scale.degreesOf(withinTurn(steps, turn));
  if (s.jobs) s.jobs->moveStopped(towards, steps);
  showRecordFailure(s);
  at(s, 57, 1, std::string(79, ' '));
  at(s, 57, 4,
     console::trf("Movimento fermato : il pezzo è a %s gradi (%ld passi)", console::roundedNumber(angle, 4).c_str(),
                  steps));
}

// One index of the run to `target` steps from its reference: the clamp let
// go and engaged again, the done pulse at the end (see Motion::index).
// `steps` signed in the run's sense.
MoveOutcome indexBy(Session& s, int towards, long steps, MoveKind kind, AfterMove after,
                    const StepDrawing& drawing = {}) {
  recordMoveStart(s, towards, steps);
  s.runMoveCut = true;  // until the move ends: F2 may cut it
  const MoveOutcome moved = s.motion.index(runSign(s) * steps, runDirection(s), kind, after, drawing);
  s.runMoveCut = moved.stopped;
  if (moved.stopped) showStopped(s, towards);
  return moved;
}

// F2: one more division in the run's sense, then the end screen; from a
// move cut short, the rest of the turn to the reference. F1 and F2 are off
// first, so that a second F2 cannot start the completion again.
Screen completion(Session& s) {
  const long steps = s.runPlan().completionSteps(s.automaticPoint, runSteps(s), s.runMoveCut);
  if (indexBy(s, 1, steps, MoveKind::LongIndex, AfterMove::Idle).stopped) {  // round to the reference
    s.endJobRecord("stop");
    s.keys.waitAnyKey();
    return Screen(endScreen);
  }
  s.endJobRecord("F2");
  return Screen(endScreen);
}

void leaveRun(Session& s, const char* how) {
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F2));
  s.endJobRecord(how);
}

void drawPoint(Session& s, const PointRecord& r, bool outOfOrder) {
  const console::Point at = drawingPosition(s.job, r.x, r.y);
  // A point reached again or by a jump is ringed; the chords join the points in order.
  if (outOfOrder)
    s.drawing().line(at, at, 13);
  else
    s.drawing().lineTo(at, 10, 0xF000);
  s.drawing().pixel(at, 13);
  s.drawing().circle(at, toolRadiusPixels(s.job), 13);
}

console::Help automaticHelpPages() { return helpPages("automatic", {25, 25}, HelpLayout::Placed); }

Screen automaticHelp(Session& s) {
  // A program's run has the program's help, which tells its keys.
  s.pager.show(s.programIncrements.empty() ? automaticHelpPages() : helpPages("program", {25, 25}, HelpLayout::Placed));
  s.text().clear();
  return Screen(automaticRun);
}

// Row 57, free on the run screen: the point G goes to, 0 when refused.
int askPointNumber(Session& s, int points) {
  s.text().moveTo(57, 4);
  const std::string prompt = console::cp437(console::trf("Vai al punto N° (1 - %d) ? ", points));
  const std::string typed = s.keys.inputText(prompt, console::EntryForm::Plain, 79 - 3 - prompt.size());
  at(s, 57, 1, std::string(79, ' '));
  // Read as every number on screen is read; a whole number of the run's points.
  const auto k = console::parseNumberText(typed);
  if (!k || *k != std::floor(*k) || *k < 1 || *k > points) return 0;
  return static_cast<int>(*k);
}

// The next key of the run; with an index input set, an edge of it (one
// remembered from a move or a wait counts once) is the space bar.
struct RunKey {
  std::string key;
  bool trigger = false;  // the index input's edge
  bool overrun = false;  // a second edge while one waited: the run stops
};

RunKey runKey(Session& s) {
  BoardLines& lines = s.motion.lines();
  if (!lines.hasTrigger()) return {s.keys.waitKey()};
  while (true) {
    if (s.console.waitForKeyOrInput([&lines] { return lines.triggerPending() || lines.triggerOverrun(); }))
      return {s.console.takeKey()};
    if (lines.triggerOverrun()) return {"", false, true};
    if (lines.takeTrigger()) return {" ", true};
  }
}

// The mill gave a second command while the first waited: the run does not
// guess which it meant. Said on the screen and in the record; Esc or P leave.
Screen millAheadOfTheRun(Session& s) {
  s.console.beep();
  s.applyTraps(kTraps.off(TrapKey::F1).off(TrapKey::F2));
  s.endJobRecord("two triggers");
  at(s, 57, 1, std::string(79, ' '));
  at(s, 57, 4, "ATTENZIONE : due comandi dalla fresa durante un movimento");
  at(s, 58, 1, std::string(79, ' '));
  at(s, 58, 1, "  P = Posizionam.                ESC = Menù Config.                  F10 = EXIT");
  if (s.keys.waitChoice({console::keys::kEsc, "P"}) == "P") {
    s.text().clear();
    return Screen(positioning);
  }
  return Screen(configurationMenu);
}

// The last point reached: only the traps F2 and F10 act now, and the
// mill's last command, back to the reference as F2 goes, with its done.
Screen sequenceEnded(Session& s) {
  s.console.beep();
  s.applyTraps(kTraps.off(TrapKey::F1));
  for (int row = 54; row <= 56; ++row) at(s, row, 1, std::string(76, ' '));
  at(s, 59, 1, std::string(79, ' '));
  at(s, 56, 20, "  <<  SEQUENZA DIVISIONI TERMINATA ! >> ");
  at(s, 58, 1,
     std::string(30, ' ') + console::tr("F2 = PER CONTINUARE") + std::string(19, ' ') + console::tr("F10 = EXIT"));
  while (true) {
    const RunKey last = runKey(s);
    if (last.overrun) return millAheadOfTheRun(s);
    if (last.trigger) return Screen(completion);
  }
}

// The run has left its reference: F1 (whose help starts the run again at
// its first point) is off, and the key line says so.
void runUnderWay(Session& s) {
  s.applyTraps(kTraps.off(TrapKey::F1));
  at(s, 58, 1, " C = Cancella        P = Posizionam.        ESC = Menù Config.      F10 = EXIT");
}

}  // namespace

Screen automaticRun(Session& s) {
  const DivisionJob& job = s.job;
  s.text().setWindow();
  s.drawing().enter(60);
  at(s, 1, 1, " N°Punto   X Coord   Y Coord      Angolo al centro              Passi eseguiti");
  at(s, 58, 1, "  F1 = HELP   C = Cancella   P = Posizionam.   ESC = Menù Config.   F10 = EXIT");
  at(s, 30, 45, "Rif. a 0 gradi");
  at(s, 56, 4, "< Premi la Barra Spaziatrice");
  at(s, 56, 50, "per il punto successivo >");
  at(s, 59, 1, "  B = Punto precedente        G = Vai al punto N°");
  if (s.motion.lines().hasTrigger())
    at(s, 59, 52, console::trf("Ingresso %s = Barra", s.motion.lines().triggerName().c_str()));
  s.drawing().circle({320, 240}, 200, 14);

  const RunPlan plan = s.runPlan();
  const int points = plan.points();
  s.startJobRecord(true);
  showRecordFailure(s);
  // A command of the mill that came while no run could index (on a help
  // page, on the screens before the run) is not acted on now, long after:
  // it is said, and done stays low until the mill gives it again.
  const bool millIgnored = s.motion.lines().triggerPending() || s.motion.lines().triggerOverrun();
  // Every point approached in the run's sense: the lash taken up before the first.
  s.motion.beginRun(runDirection(s));
  if (millIgnored) {
    s.console.beep();
    at(s, 57, 4, "ATTENZIONE : comando dalla fresa fuori dalla sequenza, ignorato: ripeterlo");
  }
  s.runOrigin = s.motion.position();
  s.runMoveCut = false;
  int tableRow = 3;
  StepDrawing divisionStep;
  divisionStep.roundsAfterClockLow = 5;
  int standing = -1;  // the point the workpiece stands on, none before the first
  int target = 0;     // the point to reach next
  bool jump = false;  // the move is B's or G's: the shorter way, not the next point forward
  std::vector<bool> made(static_cast<std::size_t>(points), false);  // the points reached so far
  while (true) {
    bool reached = true;  // false after a move the stop key cut short: the keys act from the point before
    if (standing >= 0) {
      // To the point's own step count from where the workpiece stands: no
      // error adds up, whatever the order of the points. The next point
      // forward; B and G the shorter way round.
      const long steps = plan.stepsToReach(target, runSteps(s), jump);
      at(s, 57, 1, std::string(79, ' '));
      reached =
          !indexBy(s, target + 1, steps, jump ? MoveKind::LongIndex : MoveKind::Index, AfterMove::Hold, divisionStep)
               .stopped;
    }
    if (reached) {
      standing = target;
      s.automaticPoint = standing;
      // A point made before is made again, however it was reached.
      const bool revisit = made[static_cast<std::size_t>(standing)];
      made[static_cast<std::size_t>(standing)] = true;
      const PointRecord r = plan.pointRecord(job, s.scale, standing);
      // On the disk as soon as the point is reached: after a crash the last row
      // is the last division made.
      const long steps = plan.pointSteps(standing);
      const double error = plan.pointError(s.scale, standing, steps);
      JobPoint point{r.pointNumber, r.x,   r.y,
                     r.centreAngle, steps, true,
                     true,          error, error * kDivisionPi / 180.0 * static_cast<double>(job.centreDistance)};
      point.revisit = revisit;
      recordPoint(s, point);
      drawPoint(s, r, revisit || jump);
      s.text().moveTo(tableRow, 1);
      s.text().writeFormatted(kPointRow, {static_cast<double>(r.pointNumber), static_cast<double>(r.x),
                                          static_cast<double>(r.y), r.centreAngle, r.stepsDone});
      s.text().write(std::string(74, ' '));
      if (revisit) at(s, tableRow, 48, "< ripasso");
      if (++tableRow == 54) tableRow = 3;

      // The sequence ends at its last point reached in order; a jump there
      // with G is not its end (the space bar then is).
      if (standing == points - 1 && !jump) return sequenceEnded(s);
    }
    if (s.motion.lines().triggerOverrun()) return millAheadOfTheRun(s);
    while (true) {
      const RunKey next = runKey(s);
      if (next.overrun) return millAheadOfTheRun(s);
      const std::string& key = next.key;
      if (key == " ") {
        if (standing == points - 1) return sequenceEnded(s);  // reached with G: nothing after it
        runUnderWay(s);
        target = standing + 1;
        jump = false;
        break;
      }
      if (console::isLetter(key, 'B')) {
        if (standing == 0) {
          s.console.beep();  // the reference: nothing before it
          continue;
        }
        runUnderWay(s);
        target = standing - 1;
        jump = true;
        break;
      }
      if (console::isLetter(key, 'G')) {
        const int k = askPointNumber(s, points);
        if (k == 0) {
          s.console.beep();
          continue;
        }
        if (k != 1 || standing != 0) runUnderWay(s);
        target = k - 1;
        jump = true;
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
        // The rest of the turn, from wherever the run's moves left it.
        const long back = plan.returnSteps(standing, runSteps(s));
        recordMoveStart(s, 1, back);
        if (s.motion.moveBy(runSign(s) * back, runDirection(s), MoveKind::LongIndex, AfterMove::Idle).stopped) {
          showStopped(s, 1);
          continue;
        }
        s.text().clear();
        return Screen(automaticRun);
      }
    }
  }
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
