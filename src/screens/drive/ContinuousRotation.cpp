// SPDX-License-Identifier: GPL-2.0-or-later
// Continuous rotation: the workpiece turned at a set rate in workpiece
// degrees per minute until a key stops it, to mill an arc; the position is
// counted in whole steps, so positioning goes on from where it stopped.
#include <algorithm>
#include <cstdio>
#include <limits>
#include <string>

#include "console/Cp437.hpp"
#include "console/Key.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "division/AngleText.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

namespace {

constexpr double kShownEverySeconds = 0.1;    // the angle and the time, while turning
constexpr double kSlowestStepSeconds = 3600;  // the longest delay between two steps of a rotation

Screen rotationHelp(Session& s) {
  s.pager.show(helpPages("rotation", {25}, HelpLayout::Placed));
  s.text().clear();
  return Screen(continuousRotation);
}

// Degrees a minute at the workpiece for a step every `seconds`.
double rateOf(double seconds, std::int32_t stepsPerTurn) { return 60.0 * 360.0 / (seconds * stepsPerTurn); }

std::string fixed(double v, int decimals) { return console::roundedNumber(v, decimals); }

void showTurning(Session& s, long steps, double seconds) {
  const long turn = s.scale.stepsPerTurn;
  const double angle = s.scale.degreesOf(steps % turn);
  char text[100];
  std::snprintf(text, sizeof text, console::tr(" Angolo : %8.3f  (%s)   Giri : %ld   Tempo : %d:%04.1f      "), angle,
                dmsText(angle).c_str(), steps / turn, static_cast<int>(seconds) / 60,
                seconds - 60 * (static_cast<int>(seconds) / 60));
  at(s, 16, 1, text);
}

// Turns until a key: the ramp up, steps at `seconds` each, the ramp down.
long turn(Session& s, Direction sense, float seconds) {
  const double start = s.console.now();
  double shown = start;
  showTurning(s, 0, 0);
  const long steps = s.motion.rotate(
      sense, seconds, [&s] { return s.keys.poll().empty(); },
      [&](long made) {
        if (s.console.now() - shown < kShownEverySeconds) return;
        shown = s.console.now();
        showTurning(s, made, shown - start);
      });
  showTurning(s, steps, s.console.now() - start);
  return steps;
}

}  // namespace

Screen continuousRotation(Session& s) {
  s.text().setWindow();
  s.text().selectText();
  s.text().setRows(25);
  s.text().clear();
  at(s, 1, 1, std::string(80, '*'));
  at(s, 2, 1, std::string(30, ' ') + console::tr("ROTAZIONE CONTINUA"));
  at(s, 3, 1, std::string(80, '*'));
  at(s, 23, 1, " F1 = HELP                                                          F10 = EXIT");
  const std::int32_t turnSteps = s.scale.stepsPerTurn;
  const float fastest = std::max(s.config.timingSeconds, kShortestTimingSeconds);
  const double most = rateOf(fastest, turnSteps);
  at(s, 5, 1,
     console::trf(" Con il ritardo tra i passi di %s secondi la velocità massima è di", fixed(fastest, 5).c_str()));
  at(s, 6, 1,
     console::trf(" %s gradi al minuto del pezzo (%s giri al minuto).", fixed(most, 3).c_str(),
                  fixed(most / 360.0, 4).c_str()));
  // The slowest: a step an hour (below it the delay between two steps is
  // no number the screen can show).
  const double least = rateOf(kSlowestStepSeconds, turnSteps);
  double rate = 0;
  while (true) {
    s.text().moveTo(8, 21);
    rate = s.keys.inputDouble(console::trCp437("VELOCITA' IN GRADI AL MINUTO ? "), console::EntryForm::Plain);
    if (rate >= least && rate <= most) break;
    s.console.beep();
    at(s, 8, 21, std::string(60, ' '));
    at(s, 9, 1, std::string(80, ' '));
    if (rate > most)
      at(s, 9, 1,
         console::trf(" Velocità non raggiungibile : il massimo è %s gradi al minuto", fixed(most, 3).c_str()));
    else if (rate > 0)
      at(s, 9, 1, console::trf(" Velocità troppo bassa : il minimo è %s gradi al minuto", fixed(least, 6).c_str()));
  }
  at(s, 9, 1, std::string(80, ' '));
  at(s, 11, 21, "ROTAZIONE ORARIA O ANTIORARIA (O / A) ? ");
  const Direction sense =
      s.keys.waitChoiceShown({"O", "A"}) == "O" ? Direction::Clockwise : Direction::CounterClockwise;
  // The nearest rate the step timing makes: a step every so many seconds.
  const float seconds = std::max(static_cast<float>(60.0 * 360.0 / (rate * turnSteps)), fastest);
  at(s, 13, 1,
     console::trf(" Velocità del pezzo : %s gradi al minuto, un passo ogni %s s",
                  fixed(rateOf(seconds, turnSteps), 4).c_str(), fixed(seconds, 6).c_str()));
  at(s, 23, 1, " F1 = HELP     SPAZIO = Parte     ESC = Torna al posizionamento     F10 = EXIT");
  while (true) {
    const std::string key = s.keys.waitChoice({console::keys::kEsc, " "});
    if (key == console::keys::kEsc) return Screen(positioning);
    s.applyTraps(kTraps.off(TrapKey::F1));  // no help in the middle of a turn
    // The whole legend row, whatever the length of its text in the language chosen.
    std::string legend = std::string(20, ' ') + console::trCp437("Un tasto qualsiasi ferma la rotazione");
    legend.resize(80, ' ');
    s.text().moveTo(23, 1);
    s.text().write(legend);
    at(s, 18, 1, std::string(80, ' '));
    const long steps = turn(s, sense, seconds);
    const double degrees = s.scale.degreesOf(steps);
    at(s, 18, 1,
       console::trf(steps == 1 ? console::N_(" Fermato dopo %ld passo, pari a %s gradi (%s)")
                               : console::N_(" Fermato dopo %ld passi, pari a %s gradi (%s)"),
                    steps, fixed(degrees, 3).c_str(), dmsText(degrees).c_str()));
    s.applyTraps(kTraps.on(TrapKey::F1, rotationHelp));
    at(s, 23, 1, " F1 = HELP     SPAZIO = Riparte   ESC = Torna al posizionamento     F10 = EXIT");
  }
}

std::span<const ScreenSpec> rotationScreens() {
  static constexpr TrapPolicy kWithHelp = kTraps.allOff().on(TrapKey::F1, rotationHelp).on(TrapKey::F10, exitProgram);
  static constexpr ScreenSpec kScreens[] = {
      {"continuous rotation", continuousRotation, kWithHelp},
      {"rotation help", rotationHelp, kWithHelp},
  };
  return kScreens;
}

}  // namespace talverno
