// SPDX-License-Identifier: GPL-2.0-or-later
#include "session/Session.hpp"

#include <stdexcept>
#include <string>

#include "console/Key.hpp"
#include "console/Translate.hpp"

namespace talverno {

void Session::startJobRecord(bool automatic) {
  if (!jobToStart) return;  // a run started again (C, a help) goes on with its job
  // Cleared and the point count zeroed before the test for a record, so a run without one uses up
  // the new-job mark too.
  jobToStart = false;
  manualPointsStored = 0;
  if (!jobs) return;
  JobStart j;
  j.configFile = config.fileName;
  j.motorSteps = config.stepsPerRev;
  j.stepMode = stepModeLabel(config.stepMode);
  j.timingSeconds = config.timingSeconds;
  j.ratio = config.ratio;
  j.stepsPerTurn = scale.stepsPerTurn;
  j.objectDiameter = job.objectDiameter;
  j.toolDiameter = job.toolDiameter;
  j.centreDistance = job.centreDistance;
  // A manual run has no division count fixed in advance, so it is recorded as 0.
  j.divisionCount = automatic ? job.divisionCount : 0;
  j.clockwise = job.clockwise;
  j.automatic = automatic;
  if (automatic && !programIncrements.empty()) j.program = programText;
  j.lashSteps = motion.lashSteps();
  j.approachClockwise = motion.approach() == Direction::Clockwise;
  if (motion.lines().hasSensor()) {
    j.sensor = settings.indexInput;
    j.sensorToleranceSteps = motion.lines().toleranceSteps();
    j.sensorChecked = motion.lines().referenceKnown();
    j.sensorAtStopsOnly = motion.lines().referenceKnown() && motion.firmwareMoves();
    j.sensorSearchFailed = motion.lines().lastSearchFailed();
  }
  trust = {};
  // Checks passed before this job must not prove its points: with 7 here, point 1 reached at 7
  // stays unproved until point 2 is reached at 8.
  trust.checksAtLastPoint = motion.lines().checksPassed();
  jobs->start(j);
  jobs->proved(0);  // a record that says which points its sensor proved, none yet
}

void Session::applyTraps(const TrapPolicy& policy) {
  for (console::TrapKey key : kTrapKeys) {
    const TrapSetting& setting = policy[key];
    if (setting.use == TrapUse::Off) console.traps.disable(key);
    // Keep touches neither the trap nor its target, so a key can still lead where an earlier
    // screen's policy sent it.
    if (setting.use != TrapUse::On) continue;
    if (!setting.target)
      throw std::logic_error(std::string("screen ") + screen.name + " enables " +
                             std::string(console::trapKeyName(key)) + " without a screen for it");
    // Stored before the key is enabled, so a trap that fires finds its target.
    trapTargets[static_cast<std::size_t>(key)] = setting.target;
    console.traps.enable(key);
  }
}

// runScreens calls this inside a catch handler, so the logic_error leaves the loop instead of
// reaching its sibling handlers.
Screen Session::trapTarget(console::TrapKey key) const {
  const ScreenBody target = trapTargets[static_cast<std::size_t>(key)];
  if (!target)
    throw std::logic_error(std::string(console::trapKeyName(key)) + " fired on screen " + screen.name +
                           " with no screen for it");
  return target;
}

}  // namespace talverno
