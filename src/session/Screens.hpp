// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The entry points of every screen, so that each subsystem can name the
// screens it leads to.
#include <span>

#include "session/Screen.hpp"
#include "session/TrapPolicy.hpp"

namespace talverno {

// flow/
Screen startUp(Session& s);       // the start-up sequence from its first step
Screen introduction(Session& s);  // its second half: the first run, the intro and its question
Screen configurationMenu(Session& s);
Screen unipolarNotice(Session& s);
Screen saveQuestion(Session& s);
Screen abortedNotice(Session& s);
Screen endScreen(Session& s);
Screen errorScreen(Session& s);
Screen exitProgram(Session& s);  // the closing title, then the end
Screen calibrationHelp(Session& s);

// calibration/
Screen calibrationWithDefaults(Session& s);
Screen calibrationScreen(Session& s);  // drawn again with the present values

// reducer/
Screen ratioQuestion(Session& s);  // set up from its first step

// config/
Screen saveSequence(Session& s);
Screen loadSequence(Session& s);
Screen configurationSummary(Session& s);

// drive/
Screen positioning(Session& s);
Screen modeChoice(Session& s);
Screen backlashMeasurement(Session& s);
Screen continuousRotation(Session& s);
Screen lostStepsScreen(Session& s);  // the reference sensor found steps lost

// division/
Screen automaticInput(Session& s);
Screen manualInput(Session& s);
Screen automaticRun(Session& s);
Screen programInput(Session& s);    // a program of unequal angles
Screen gearBlankInput(Session& s);  // a gear's blank, then its division

// manual/
Screen manualRun(Session& s);

// Each folder's screens that the flow loop enters, with their trap policies.
std::span<const ScreenSpec> flowScreens();
std::span<const ScreenSpec> calibrationScreens();
std::span<const ScreenSpec> reducerScreens();
std::span<const ScreenSpec> configScreens();
std::span<const ScreenSpec> driveScreens();
std::span<const ScreenSpec> backlashScreens();
std::span<const ScreenSpec> rotationScreens();
std::span<const ScreenSpec> signalScreens();
std::span<const ScreenSpec> divisionScreens();
std::span<const ScreenSpec> programScreens();
std::span<const ScreenSpec> gearScreens();
std::span<const ScreenSpec> manualScreens();

// The first-run set-up (config/): creates the work directory and prova.tav
// on the first start. A failure is reported on standard error and ends the
// program with status 1.
void firstRunSetUp(Session& s);

}  // namespace talverno
