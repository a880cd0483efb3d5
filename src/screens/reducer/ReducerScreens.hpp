// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Screens of the reducer set-up that lead to one another.
#include "session/Screen.hpp"

namespace talverno {

Screen ratioQuestionKeys(Session& s);  // the ratio question by its step 5 alone
Screen reducerType(Session& s);
Screen axisCountScreen(Session& s);
Screen toothCountEntry(Session& s);  // begins, or resumes where it was left
Screen compositionTable(Session& s);
Screen ratioNotesHelp(Session& s);
Screen parallelAxesHelp(Session& s);

// The title block of every reducer screen, rows 1 and 2.
void reducerTitle(Session& s);

}  // namespace talverno
