// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Translate.hpp"
#include "screens/drive/PositioningKeys.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "console/Cp437.hpp"
#include "division/AngleText.hpp"
#include "division/RunPlan.hpp"
#include "screens/flow/HelpTexts.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {

using console::TrapKey;


Screen angleHelp(Session& s) {
  s.pager.show(helpPages("angle", {25}, HelpLayout::Placed));
  s.text().clear();
  s.applyTraps(kTraps.off(TrapKey::F1));
  s.drawing().enter(30);
  return Screen(positioning);
}

// The G entry on row 28, under the picture.
std::string askAngle(Session& s, ScreenBody help) {
  s.applyTraps(kTraps.on(TrapKey::F1, angleHelp));
  s.at(28, 1, std::string(79, ' '));
  s.text().moveTo(28, 2);
  const std::string prompt = console::trCp437("Vai all'angolo (es. 90  12.5  12 30 15  +45  -1°30') ? ");
  const std::string typed = s.keys.inputText(prompt, console::EntryForm::Plain, 79 - 1 - prompt.size());
  s.applyTraps(kTraps.on(TrapKey::F1, help));
  s.at(28, 1, std::string(79, ' '));
  return typed;
}

void showMoveStopped(Session& s, long fromReference) {
  const long turn = s.scale.stepsPerTurn;
  const double at = s.scale.degreesOf(withinTurn(fromReference, turn));
  char text[96];
  std::snprintf(text, sizeof text, console::tr(" Movimento fermato : il pezzo è a %.4f (%s)"), at, dmsText(at).c_str());
  s.at(28, 1, std::string(79, ' '));
  s.at(28, 1, text);
}

void showAngleReached(Session& s, const AngleReached& r) {
  double difference = r.reached - r.asked;
  if (difference > 180) difference -= 360;
  if (difference < -180) difference += 360;
  char text[96];
  std::snprintf(text, sizeof text, console::tr(" Raggiunto %.4f (%s)   Differenza %.4f gradi (%s)"), r.reached,
                dmsText(r.reached).c_str(), difference, dmsText(difference).c_str());
  s.at(28, 1, text);
}

}  // namespace talverno
