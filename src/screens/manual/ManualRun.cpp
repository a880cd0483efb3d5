// SPDX-License-Identifier: GPL-2.0-or-later
// The manual division run: the workpiece turned with the arrows, positions
// stored with the space bar and tested against the one stored before; its help.
#include <cmath>
#include <cstdlib>
#include <string>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/RowTemplate.hpp"
#include "division/AngleText.hpp"
#include "division/DivisionPlan.hpp"
#include "division/GeometryChecks.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/RunRecord.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::Point;
using console::TrapKey;

namespace {

// The operator turns the workpiece one motor step per arrow key and stores positions, each tested
// against the one stored before it. manualRun prepares the state and the motor once, then
// manualScreen draws everything and loops on the keys. The state lives in s.manual, with the
// current angle in degrees and the last stored one in radians. Help and C come back to
// manualScreen and not to manualRun, so the reference, the angle and the stored position survive a
// redraw.
const char* kPositionRow = "   ####.###        ####.###           ####.##                   ####   ";

Screen manualHelp(Session& s);
Screen manualScreen(Session& s);

struct Position {
  double x, y;  // mm
  Point at;     // pixels
};

// Steps from the run's reference, positive counter-clockwise.
long stepsFromReference(const Session& s) { return s.motion.position() - s.manual.origin; }

// Turns the current angle into millimetres from the centre, then into pixels: 90 degrees at a
// centre distance of 50 give x about 0 and y 50. It reads s.manual.positionAngle, so a call before
// and a call after a change give the old and the new place.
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
  // The angle in degrees, minutes and seconds too, in the blanks after it.
  std::string row = console::formatRow(
      kPositionRow, {pos.x, pos.y, static_cast<double>(std::fabs(angle)), static_cast<double>(stepsFromReference(s))});
  // Converted to CP437 first, so the degree sign is one byte and the size counts columns.
  const std::string dms = console::cp437(dmsText(s.scale.degreesOf(stepsFromReference(s))));
  // Replaces as many characters as it inserts, from index 47, two blanks after the angle field
  // that ends at 44; the step count further right therefore keeps its column.
  row.replace(47, dms.size(), dms);
  s.text().writeLine(row);
}

// The arms reach twice the object's diameter from the centre, so a diameter of 100 draws from x
// 120 to 520. The circle stays at 200 pixels whatever the diameter.
void drawCrosshairAndRim(Session& s) {
  const double h = 2.0 * s.job.objectDiameter;  // millimetres taken as pixels
  s.drawing().line({320 - h, 240}, {320 + h, 240}, 3, 0xF000);
  s.drawing().line({320, 240 - h}, {320, 240 + h}, 3, 0xF000);
  s.drawing().circle({320, 240}, 200, 14);
}

void moveOneStep(Session& s, bool up) {
  // The key row is rewritten without F1 because the next line switches that trap off. It returns
  // when manualScreen is entered again, as after C, since runScreens then applies the entry traps.
  at(s, 58, 1, " C = Cancella         F2 = Finito          ESC = Menù Config.        F10 = EXIT");
  s.applyTraps(kTraps.off(TrapKey::F1));
  const double toolRadius = toolRadiusPixels(s.job);
  // The old circle must be painted out before positionAngle changes, because present() works from
  // that angle.
  s.drawing().circle(present(s).at, toolRadius, 0);
  const long target = stepsFromReference(s) + (up ? 1 : -1);
  // Computed from the whole step count and not by adding one step's angle to the last, so rounding
  // does not build up over many steps.
  s.manual.positionAngle = static_cast<float>(s.scale.degreesOf(target));
  const Point next = present(s).at;
  StepDrawing tool;
  // The motion code calls this while it makes the step. The new place and the radius are captured
  // by value, so the circle does not depend on the angle held at that moment.
  tool.beforeClockLow = [&s, next, toolRadius] { s.drawing().circle(next, toolRadius, 13); };
  s.motion.moveBy(up ? 1 : -1, s.approach(), MoveKind::Short, AfterMove::Idle, tool);
  writePositionLine(s);
}

void storePosition(Session& s) {
  ManualRunState& m = s.manual;
  const Point mark = present(s).at;
  // One pixel wider than the tool's circle, so the ring of a stored position is not on the line
  // that moveOneStep paints out.
  const double ring = toolRadiusPixels(s.job) + 1;
  s.drawing().pixel(mark, 13);
  s.drawing().circle(mark, ring, 15);
  const float candidate = static_cast<float>(m.positionAngle * kDivisionPi / 180.0);
  const Position pos = present(s);
  // The number is one ahead of the count, which goes up only after the point has been recorded:
  // the first point is 1 while the count is still 0.
  const JobPoint point{s.manualPointsStored + 1, pos.x, pos.y, std::fabs(m.positionAngle), stepsFromReference(s)};
  // Slot 1 means nothing is stored yet, so the first position is taken without a test.
  if (m.storedSlot == 1) {
    m.lastStoredAngle = candidate;
    m.storedSlot = 2;
    recordPoint(s, point);
    ++s.manualPointsStored;
    return;
  }
  // The comparison is with the last accepted position only, not with earlier ones. An accepted
  // position becomes the next reference.
  if (positionsApart(s.job, candidate, m.lastStoredAngle)) {
    m.lastStoredAngle = candidate;
    recordPoint(s, point);
    ++s.manualPointsStored;
    return;
  }
  // The warning has its own window so that clear() wipes these rows alone. The label and the
  // crosshair are then written again, with the window back on the values line.
  s.text().setWindow(39, 43);
  at(s, 40, 35, "ATTENZIONE !!!");
  at(s, 42, 30, "INTERFERENZA DIVISIONI !");
  s.keys.pause(3);
  s.text().clear();
  s.text().setWindow(29, 31);
  at(s, 30, 45, "Rif. a 0 gradi");
  s.text().setWindow(2, 3);
  drawCrosshairAndRim(s);
  // A refused position leaves no mark: the dot and the ring drawn above are painted out, and the
  // last stored angle and the count stay unchanged.
  s.drawing().pixel(mark, 0);
  s.drawing().circle(mark, ring, 0);
}

console::Help manualHelpPages() { return helpPages("manual", {25, 25}, HelpLayout::Placed); }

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
  at(s, 58, 1, " F1 = HELP     C = Cancella     F2 = Finito     ESC = Menù Config.   F10 = EXIT");
  at(s, 30, 45, "Rif. a 0 gradi");
  s.text().moveTo(52, 13);
  s.text().write(console::kUpDownArrows);
  at(s, 53, 5, "< Posizionamento >");
  at(s, 52, 60, "Barra Spaziatrice");
  at(s, 53, 55, "< Memorizza la Posizione >");
  at(s, 1, 1, "    X Coord         Y Coord       Angolo al centro          N° di passi");
  // From here the text window is the values line alone, so the line end written after each step
  // cannot scroll the rest of the screen.
  s.text().setWindow(2, 3);
  drawCrosshairAndRim(s);
  s.drawing().circle(present(s).at, toolRadiusPixels(s.job), 13);
  showRecordFailure(s);  // a record that could not even start
  writePositionLine(s);
  while (true) {
    // Back to 0 at 359 degrees either way, as positioning does.
    if (s.scale.reaches359(stepsFromReference(s))) {
      // The motor does not move: the present position becomes the new reference, so the step count
      // and the angle restart from 0 together.
      m.origin = s.motion.position();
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
      // C redraws the screen without the marks, but stored points remain in the record and the
      // next position is still tested against the last one.
      return Screen(manualScreen);
    } else if (key == console::keys::kF2) {
      s.applyTraps(kTraps.off(TrapKey::F1));
      // The record is closed before the screen is left, with the key that ended the run as its
      // reason.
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

// The order matters: the state is reset first, and the origin is read only after takeUp, which may
// move the motor. Read earlier, the origin would count the take-up as steps of the workpiece.
Screen manualRun(Session& s) {
  s.manual = ManualRunState{};
  s.startJobRecord(false);
  // The reference is reached with the gears bearing on the approach side.
  s.motion.takeUp(s.approach(), AfterMove::Idle);
  s.manual.origin = s.motion.position();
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
  // The array is static, so the span stays valid after the return.
  return kScreens;
}

}  // namespace talverno
