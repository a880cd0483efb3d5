// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/calibration/TestRevolution.hpp"

#include <cmath>

#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "screens/flow/ScreenText.hpp"

namespace talverno {

// Turns the calibration choices into the stored step mode and motor label, announces the values on
// the screen, then makes the turn. The texts, the number of steps and the motor call draw on the
// same configuration, so what is announced is what is run. The mode and label stay in the
// configuration afterwards, for the summary. The drawing callback holds references to this
// function's locals, so it must not be kept beyond the call.
void testRevolution(Session& s) {
  MachineConfig& c = s.config;
  s.text().setWindow();
  s.text().clear();
  s.drawing().enter(30);
  s.motion.idle();
  if (c.stepModeChoice == 1)
    c.stepMode = StepMode::Full;
  else if (c.stepModeChoice == 2)
    c.stepMode = StepMode::Half;
  // The summary shows an unknown label read from a file in place of the mode's own; once a choice
  // has set the mode, that label no longer applies.
  if (c.stepModeChoice == 1 || c.stepModeChoice == 2) c.stepModeLabelRead.clear();
  const Direction direction = c.directionChoice == 2 ? Direction::CounterClockwise : Direction::Clockwise;
  const char* modeText = c.stepMode == StepMode::Half ? console::N_("MEZZO PASSO") : console::N_("PASSO INTERO");
  if (c.menuChoice == "1")
    c.motorLabel = console::N_(" UNIPOLARE ");
  else if (c.menuChoice == "2")
    c.motorLabel = console::N_(" BIPOLARE ");
  at(s, 6, 33, "STO ESEGUENDO IL");
  at(s, 8, 39, "TEST");
  at(s, 10, 32, "DEL MOTORE");
  s.text().write(console::trStored(c.motorLabel));
  at(s, 12, 35, "CON");
  s.text().write(console::screenNumber(c.stepsPerRev));
  write(s, "PASSI");
  at(s, 14, 37, "PER GIRO");
  at(s, 16, 26, "CON FUNZIONAMENTO A ");
  write(s, modeText);
  if (c.directionChoice == 2)
    at(s, 18, 27, "E ROTAZIONE IN SENSO ANTIORARIO");
  else
    at(s, 18, 28, "E ROTAZIONE IN SENSO ORARIO");
  at(s, 20, 29, "TIMING DI ");
  s.text().write(console::screenNumber(c.timingSeconds));
  write(s, " SECONDI");

  // A half step covers half the angle, so 200 steps per revolution take 400 half steps for the
  // full turn.
  const std::int16_t n =
      console::toInt16(static_cast<double>(c.stepMode == StepMode::Half ? c.stepsPerRev * 2 : c.stepsPerRev));
  const float sign = direction == Direction::Clockwise ? 1.0f : -1.0f;
  const bool half = c.stepMode == StepMode::Half;
  const StepMode mode = half ? StepMode::Half : StepMode::Full;
  // The ring grows a mark at each step, where the step stands.
  const auto ring = [&](long i) {
    // With n = 200, step 50 is a quarter turn: the mark stands at (320, 440) clockwise and at
    // (320, 40) the other way.
    const float angle = sign * (6.2831855f / static_cast<float>(n)) * static_cast<float>(i);
    const console::Point at{320.0 + 200.0 * std::cos(angle), 240.0 + 200.0 * std::sin(angle)};
    s.drawing().circle(at, 4, 13);
    if (half) s.drawing().circle(at, 1, 15);
  };
  s.motion.turnMotor(direction, mode, c.timingSeconds, n, ring);
}

}  // namespace talverno
