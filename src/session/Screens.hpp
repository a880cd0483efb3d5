// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The entry points of every screen, so that each subsystem can name the
// screens it leads to.
#include "session/Screen.hpp"

namespace talverno {

// flow/
Screen startUp(Session& s);             // the start-up sequence from its first step
Screen configurationMenu(Session& s);
Screen unipolarNotice(Session& s);
Screen saveQuestion(Session& s);
Screen abortedNotice(Session& s);
Screen endScreen(Session& s);
Screen errorScreen(Session& s);
Screen exitProgram(Session& s);         // the closing title, then the end
Screen calibrationHelp(Session& s);

// calibration/
Screen calibrationWithDefaults(Session& s);
Screen calibrationScreen(Session& s);   // drawn again with the present values

// reducer/
Screen ratioQuestion(Session& s);       // set up from its first step

// config/
Screen saveSequence(Session& s);
Screen loadSequence(Session& s);
Screen configurationSummary(Session& s);

// drive/
Screen positioning(Session& s);
Screen modeChoice(Session& s);

// division/
Screen automaticInput(Session& s);
Screen manualInput(Session& s);
Screen automaticRun(Session& s);

// manual/
Screen manualRun(Session& s);

// The first-run set-up (config/): creates the work directory and prova.tav
// on the first start. A failure is reported on standard error and ends the
// program with status 1.
void firstRunSetUp(Session& s);

}  // namespace talverno
