// SPDX-License-Identifier: GPL-2.0-or-later
// The calibration help. Its second page has 34 lines: it is shown on the
// 43-row display so that every line can be read.
#include "screens/flow/HelpTexts.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"

namespace talverno {
namespace {

console::Help calibrationHelpPages() { return helpPages("calibration", {25, 43}, HelpLayout::Lines); }

}  // namespace

Screen calibrationHelp(Session& s) {
  s.pager.show(calibrationHelpPages());
  return Screen(calibrationScreen);
}

}  // namespace talverno
