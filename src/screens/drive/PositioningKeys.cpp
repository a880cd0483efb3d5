// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/drive/PositioningKeys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/Cp437.hpp"
#include "console/NumberText.hpp"
#include "console/Translate.hpp"
#include "division/AngleText.hpp"
#include "division/RunPlan.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "screens/flow/ScreenText.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;

// Row 28 holds the whole dialogue of the G key, and these functions write it for the positioning
// screen. askAngle takes the typed text, and one of the three show functions then writes the
// outcome on the same row. Angles appear twice, as a decimal number rounded to four places and as
// degrees, minutes and seconds. F1 pressed in the entry leads to angleHelp, which switches that
// trap off, sets the drawing up again and returns to positioning.
Screen angleHelp(Session& s) {
  s.pager.show(helpPages("angle", {25}, HelpLayout::Placed));
  s.text().clear();
  s.applyTraps(kTraps.off(TrapKey::F1));
  s.drawing().enter(30);
  return Screen(positioning);
}

// The G entry on row 28, under the picture.
std::string askAngle(Session& s, ScreenBody help) {
  // During the entry F1 opens the angle page; the caller's own help is put back once the line is
  // typed.
  s.applyTraps(kTraps.on(TrapKey::F1, angleHelp));
  at(s, 28, 1, std::string(79, ' '));
  s.text().moveTo(28, 2);
  const std::string prompt = console::trCp437("Vai all'angolo (es. 90  12.5  12 30 15  +45  -1°30') ? ");
  // The prompt is already CP437, one byte a column, so its size is its width: a prompt of 55 fills
  // columns 2 to 56 and leaves 79 - 1 - 55 = 23 for the entry, up to column 79.
  const std::string typed = s.keys.inputLine(prompt, console::EntryForm::Plain, 79 - 1 - prompt.size());
  s.applyTraps(kTraps.on(TrapKey::F1, help));
  at(s, 28, 1, std::string(79, ' '));
  return typed;
}

// fmod keeps the sign of its first operand, so 725 degrees show as 5 and -370 as -10.
void showMoveStopped(Session& s, long fromZero) {
  // Signed as the values line's steps, within a turn.
  const double where = std::fmod(s.scale.degreesOf(fromZero), 360.0);
  char text[96];
  std::snprintf(text, sizeof text, console::tr(" Movimento fermato : il pezzo è a %s (%s)"),
                console::roundedNumber(where, 4).c_str(), dmsText(where).c_str());
  at(s, 28, 1, std::string(79, ' '));
  at(s, 28, 1, text);
}

// The difference is taken the short way round the circle: 359.9 asked and 0.1 reached give -359.8,
// then 0.2. The row is not blanked here; askAngle leaves it blank.
void showAngleReached(Session& s, const AngleReached& r) {
  double difference = r.reached - r.asked;
  if (difference > 180) difference -= 360;
  if (difference < -180) difference += 360;
  char text[96];
  std::snprintf(text, sizeof text, console::tr(" Raggiunto %s (%s)   Differenza %s gradi (%s)"),
                console::roundedNumber(r.reached, 4).c_str(), dmsText(r.reached).c_str(),
                console::roundedNumber(difference, 4).c_str(), dmsText(difference).c_str());
  at(s, 28, 1, text);
}

void showAngleRefused(Session& s, AngleRefusal why, std::string_view typed) {
  const char* text = why == AngleRefusal::Comma ? console::N_(" Usare il punto per i decimali, non la virgola : ")
                     : why == AngleRefusal::SixtyOrMore ? console::N_(" Minuti e secondi vanno da 0 a 59 : ")
                     : why == AngleRefusal::BeyondATurn ? console::N_(" Angolo oltre un giro (da -360 a 360 gradi) : ")
                                                        : console::N_(" Non è un angolo : ");
  const std::string said = console::trCp437(text);
  at(s, 28, 1, std::string(79, ' '));
  s.text().moveTo(28, 1);
  // What was typed is cut to the columns left: after a message of 50, 29 characters. The min keeps
  // the unsigned subtraction from wrapping. Written directly and not by at(), the typed text is
  // neither translated nor converted.
  s.text().write(said + std::string(typed.substr(0, 79 - std::min<std::size_t>(said.size(), 79))));
}

}  // namespace talverno
