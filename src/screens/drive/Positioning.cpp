// SPDX-License-Identifier: GPL-2.0-or-later
// The workpiece positioning screen, its help and the mode choice.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "config/MachineSettings.hpp"
#include "config/WorkDirectory.hpp"
#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/RowTemplate.hpp"
#include "console/Translate.hpp"
#include "division/AngleText.hpp"
#include "division/DivisionPlan.hpp"
#include "screens/drive/PositioningKeys.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::Point;
using console::TrapKey;

namespace {

constexpr double kDegreesToRadians = 0.01745329251993889;
const Point kCentre{320, 240};
constexpr double kCircleRadius = 100;  // pixels
constexpr double kArm = 90;            // cross arms: radius less 10
constexpr double kMarkerRadius = 3;
constexpr double kLiveEverySeconds = 0.1;  // the values line during a long move
const char* kValuesRow = "          ###.##                                              ####             ";

Screen positioningHelp(Session& s);

Point markerPoint(float positionAngle) {
  const float rad = static_cast<float>(positionAngle * kDegreesToRadians);
  return {kCentre.x + kCircleRadius * std::cos(-rad), kCentre.y + kCircleRadius * std::sin(-rad)};
}

// The values line: `steps` from the zero, at `positionAngle` degrees.
void writeValues(Session& s, float positionAngle, long steps) {
  const float rad = static_cast<float>(positionAngle * kDegreesToRadians);
  const double degrees = std::fabs(rad * 180 / kDivisionPi);
  // Where a turn is not whole steps the angle is not a count of stepAngle:
  // the steps are shown as made.
  const double shownSteps = s.scale.wholeTurn() ? rad * 180 / (static_cast<double>(s.scale.stepAngle) * kDivisionPi)
                                                : static_cast<double>(steps);
  std::string row = console::formatRow(kValuesRow, {degrees, shownSteps});
  // The same angle in degrees, minutes and seconds, in the blanks after it,
  // signed as the steps are, rounded as G's report rounds it.
  const std::string dms = console::cp437(dmsText(s.scale.degreesOf(steps)));
  row.replace(18, dms.size(), dms);
  // A count too wide for its field (written after a "%") takes blanks from
  // the end of the row, so that the line stays on its row.
  while (row.size() > 79 && row.back() == ' ') row.pop_back();
  s.text().writeLine(row);
}

// A configuration whose steps per workpiece turn are more than
// kMostStepsPerTurn, or less than one step.
Screen unusableConfiguration(Session& s, ScaleFit fit) {
  s.applyTraps(kTraps.off(TrapKey::F1));  // no help for a run that cannot start
  s.text().setWindow();
  s.text().selectText();
  s.text().clear();
  at(s, 10, 20, "ATTENZIONE ! CONFIGURAZIONE NON UTILIZZABILE");
  if (fit == ScaleFit::TooManySteps) {
    at(s, 12, 8,
       console::trf("Il numero di passi per un giro del pezzo supera il massimo di %ld:",
                    static_cast<long>(kMostStepsPerTurn)));
    at(s, 13, 8, "scegliere un rapporto di riduzione minore oppure il passo intero.");
  } else {
    at(s, 12, 8, "Un giro del pezzo richiede meno di un passo del motore:");
    at(s, 13, 8, "scegliere un rapporto di moltiplicazione minore oppure il mezzo passo.");
  }
  at(s, 21, 24, "<  Premi un tasto per continuare  >");
  s.keys.waitAnyKey();
  return Screen(configurationMenu);
}

// Row 30: the sensor, the tolerance applied, and once the search has found
// it its width and the check.
void showSensor(Session& s) {
  const BoardLines& lines = s.motion.lines();
  const long tolerance = lines.toleranceSteps();
  const std::string steps = console::stepsText(tolerance);
  const std::string text =
      lines.referenceKnown()
          ? console::trf("R = Riferimento  %s %s°  tolleranza %s (%s°)  controllo attivo",
                         s.settings.indexInput.c_str(),
                         console::roundedNumber(s.scale.degreesOf(lines.widthSteps()), 3).c_str(), steps.c_str(),
                         console::roundedNumber(s.scale.degreesOf(tolerance), 3).c_str())
          : console::trf("R = Cerca il riferimento (sensore %s), tolleranza %s (%s°)", s.settings.indexInput.c_str(),
                         steps.c_str(), console::roundedNumber(s.scale.degreesOf(tolerance), 3).c_str());
  s.text().moveTo(30, 2);
  s.text().write(console::cp437(text).substr(0, 78));
}

// The width the search measured, kept beside the configuration so that the
// next load checks from its first crossing; a configuration not saved, or
// a file that cannot be written, keeps it for the session.
void saveSensorWidth(Session& s) {
  const long width = s.motion.lines().widthSteps();
  const long saved = std::lround(s.settings.indexWidthDegrees * s.scale.stepsPerTurn / 360.0);
  if (width == saved) return;
  s.settings.indexWidthDegrees = s.scale.degreesOf(width);
  if (s.config.fileName.empty()) return;
  if (const std::string why = saveSettings(configPath(s.workDir, s.config.fileName), s.settings); !why.empty())
    s.standardErrorNotes.push_back("talverno: the reference sensor's width was not saved: " + why);
}

console::Help positioningHelpPages() { return helpPages("positioning", {25, 25}, HelpLayout::Placed); }

Screen positioningHelp(Session& s) {
  s.pager.show(positioningHelpPages());
  s.text().clear();
  s.applyTraps(kTraps.off(TrapKey::F1));
  s.drawing().enter(30);
  return s.screen.modeChoiceShown == 1 ? Screen(modeChoice) : Screen(positioning);
}

}  // namespace

Screen positioning(Session& s) {
  MachineConfig& c = s.config;
  if (const ScaleFit fit = stepsPerTurnFit(c); fit != ScaleFit::Usable && c.ratio != 0)
    return unusableConfiguration(s, fit);
  s.scale = deriveDriveScale(c);
  s.motion.configure(c, s.scale, s.settings);
  s.motion.idle();
  s.screen.modeChoiceShown = 0;
  // The readout's zero, moved to the workpiece at 359 degrees, which G
  // measures from too; G's help keeps it.
  long zero = s.screen.angleHelpZero.value_or(s.motion.position());
  s.screen.angleHelpZero.reset();
  long steps = s.motion.position() - zero;  // from the zero: the angle never drifts from the motor
  float positionAngle = static_cast<float>(s.scale.degreesOf(steps));

  s.text().setWindow();
  s.drawing().enter(30);
  s.drawing().setViewport({1, 50}, {638, 425}, 14);
  if (c.stepMode == StepMode::Half) {
    at(s, 1, 1, "      Angolo al centro   Funzionamento a mezzo passo   N° di passi eseguiti    ");
  } else {
    at(s, 1, 1, "      Angolo al centro                                 N° di passi eseguiti    ");
  }
  s.text().setWindow(26, 30);
  s.text().moveTo(26, 13);
  s.text().write(console::kUpDownArrows);
  at(s, 27, 2, "< Posizionamento Fine >");
  at(s, 29, 1, "  F1 = HELP               ESC = Menù configurazione               F10 = EXIT");
  at(s, 26, 59, "Barra Spaziatrice");
  at(s, 27, 54, "< Memorizza la Posizione >");
  at(s, 27, 30, "G = Vai all'angolo");
  // The backlash key, and the take-up when it is on, in the free middle of
  // row 26: the texts already there and the legend stay as they are.
  if (s.motion.lashSteps() > 0)
    at(s, 26, 20,
       console::trf(s.approach() == Direction::Clockwise ? console::N_("M = Gioco %s, orario")
                                                         : console::N_("M = Gioco %s, antiorario"),
                    console::stepsText(s.motion.lashSteps()).c_str()));
  else
    at(s, 26, 20, "M = Misura del gioco");
  // The reference sensor's key, on the free last row.
  if (s.motion.lines().hasSensor()) showSensor(s);
  s.text().setWindow(2, 3);
  s.scale.stepAngle = 360.0f / static_cast<float>(s.scale.stepsPerTurn);
  s.drawing().line({kCentre.x - kArm, kCentre.y}, {kCentre.x + kArm, kCentre.y}, 15, 0xFF00);
  s.drawing().line({kCentre.x, kCentre.y - kArm}, {kCentre.x, kCentre.y + kArm}, 15, 0xFF00);
  s.drawing().circle(markerPoint(positionAngle), kMarkerRadius, 15);
  writeValues(s, positionAngle, steps);

  while (true) {
    if (s.scale.reaches359(steps)) {
      zero = s.motion.position();
      steps = 0;
      positionAngle = 0;
    }
    const std::string key = s.keys.waitKey();
    if (key == console::keys::kEsc) return Screen(configurationMenu);
    if (key == console::keys::kUp || key == console::keys::kDown) {
      const bool up = key == console::keys::kUp;
      s.drawing().circle(markerPoint(positionAngle), kMarkerRadius, 0);
      const long target = steps + (up ? 1 : -1);
      positionAngle = static_cast<float>(s.scale.degreesOf(target));
      const Point next = markerPoint(positionAngle);
      StepDrawing marker;
      marker.beforeClockLow = [&s, next] { s.drawing().circle(next, kMarkerRadius, 15); };
      s.motion.moveBy(up ? 1 : -1, s.approach(), MoveKind::Short, AfterMove::Hold, marker);
      steps = s.motion.position() - zero;
      writeValues(s, positionAngle, steps);
      s.motion.idle();
    } else if (key == " ") {
      s.console.beep();
      s.applyTraps(kTraps.off(TrapKey::F1));
      return Screen(modeChoice);
    } else if (console::isLetter(key, 'G')) {
      const int valuesRow = s.text().row(), valuesColumn = s.text().column();
      s.text().setWindow(26, 30);
      s.screen.angleHelpZero = zero;
      const std::string typed = askAngle(s, positioningHelp);
      s.screen.angleHelpZero.reset();
      const AngleAsked asked = angleMove(typed, s.motion.position() - zero, s.scale);
      const AngleReached* reached = asked.refusal == AngleRefusal::None ? &asked.move : nullptr;
      if (!reached) {
        s.console.beep();
        showAngleRefused(s, asked.refusal, typed);
      } else {
        s.drawing().circle(markerPoint(positionAngle), kMarkerRadius, 0);
        // The values line follows the motor, ten times a second, on its rows.
        StepDrawing live;
        double shownAt = s.console.now();
        live.beforeClockLow = [&] {
          if (s.console.now() - shownAt < kLiveEverySeconds) return;
          shownAt = s.console.now();
          const int row = s.text().row(), column = s.text().column();
          s.text().setWindow(2, 3);
          s.text().moveTo(valuesRow, valuesColumn);
          const long now = s.motion.position() - zero;
          writeValues(s, static_cast<float>(s.scale.degreesOf(now)), now);
          s.text().setWindow(26, 30);
          s.text().moveTo(row, column);
        };
        const MoveOutcome moved = s.motion.moveBy(reached->move, s.approach(), MoveKind::Long, AfterMove::Idle, live);
        steps = s.motion.position() - zero;
        positionAngle = static_cast<float>(s.scale.degreesOf(steps));
        s.drawing().circle(markerPoint(positionAngle), kMarkerRadius, 15);
        if (moved.stopped)
          showMoveStopped(s, steps);
        else
          showAngleReached(s, *reached);
      }
      s.text().setWindow(2, 3);
      s.text().moveTo(valuesRow, valuesColumn);
      if (reached) writeValues(s, positionAngle, steps);
    } else if (console::isLetter(key, 'R') && s.motion.lines().hasSensor()) {
      const int valuesRow = s.text().row(), valuesColumn = s.text().column();
      const Motion::Search found = s.motion.findReference();
      if (found == Motion::Search::Found) {
        saveSensorWidth(s);
        return Screen(positioning);  // the zero where the sensor is
      }
      s.console.beep();
      s.text().setWindow(26, 30);
      if (found == Motion::Search::Stopped)
        showMoveStopped(s, s.motion.position() - zero);
      else if (found == Motion::Search::NeverOn)
        at(s, 28, 1, " Sensore di riferimento non trovato in un giro e un quarto");
      else
        at(s, 28, 1, " Sensore sempre attivo: più largo di quanto la ricerca consente, o guasto");
      steps = s.motion.position() - zero;
      s.text().setWindow(2, 3);
      s.text().moveTo(valuesRow, valuesColumn);
      s.drawing().circle(markerPoint(positionAngle), kMarkerRadius, 0);
      positionAngle = static_cast<float>(s.scale.degreesOf(steps));
      s.drawing().circle(markerPoint(positionAngle), kMarkerRadius, 15);
      writeValues(s, positionAngle, steps);
      s.text().setWindow(2, 3);
    } else if (console::isLetter(key, 'M')) {
      s.applyTraps(kTraps.off(TrapKey::F1));
      return Screen(backlashMeasurement);
    }
  }
}

Screen modeChoice(Session& s) {
  s.text().setWindow();
  s.text().setRows(25);
  s.text().clear();
  s.screen.modeChoiceShown = 1;
  at(s, 24, 1, "  F1 = HELP             ESC = Ritorna al posizionamento            F10 = EXIT");
  at(s, 7, 13, "VUOI IL FUNZIONAMENTO AUTOMATICO O MANUALE (A / M) ? ");
  // The other ways of indexing, on the free rows under the question.
  at(s, 11, 13, "oppure :  P = Programma di angoli diversi");
  at(s, 12, 13, "          R = Rotazione continua");
  at(s, 13, 13, "          I = Ingranaggio (diametri, profondità e fresa)");
  const std::string key = s.keys.waitChoice({console::keys::kEsc, "A", "M", "P", "R", "I"});
  s.applyTraps(kTraps.off(TrapKey::F1));
  if (key == console::keys::kEsc) return Screen(positioning);
  if (key == "P") return Screen(programInput);
  if (key == "R") return Screen(continuousRotation);
  if (key == "I") return Screen(gearBlankInput);
  return key == "A" ? Screen(automaticInput) : Screen(manualInput);
}

std::span<const ScreenSpec> driveScreens() {
  static constexpr TrapPolicy kWithHelp =
      kTraps.allOff().on(TrapKey::F1, positioningHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"positioning", positioning, kWithHelp},
      {"mode choice", modeChoice, kWithHelp},
      {"positioning help", positioningHelp, kWithHelp},
      {"angle help", angleHelp, kWithHelp},
  };
  return kScreens;
}

}  // namespace talverno
