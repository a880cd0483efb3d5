// SPDX-License-Identifier: GPL-2.0-or-later
#include "session/Session.hpp"

#include "console/Cp437.hpp"

namespace talverno {

void Session::at(int row, int column, std::string_view utf8) {
  console.text.moveTo(row, column);
  console.text.write(console::cp437(utf8));
}

void Session::write(std::string_view utf8) { console.text.write(console::cp437(utf8)); }

void Session::writeLine(std::string_view utf8) { console.text.writeLine(console::cp437(utf8)); }

void Session::showHelp(Screen self, const console::Help& help) {
  bindTrap(console::TrapKey::F1, std::move(self));
  enable(console::TrapKey::F1);
  pager.show(help);
}

void Session::startJobRecord(bool automatic) {
  if (!jobToStart) return;  // a run started again (C, a help) goes on with its job
  jobToStart = false;
  manualPointsStored = 0;
  if (!jobs) return;
  JobStart j;
  j.configFile = config.fileName;
  j.motorSteps = config.stepsPerRev;
  j.stepMode = config.stepModeLabel;
  j.timingSeconds = config.timingSeconds;
  j.ratio = config.ratio;
  j.stepsPerTurn = scale.stepsPerTurn;
  j.objectDiameter = job.objectDiameter;
  j.toolDiameter = job.toolDiameter;
  j.centreDistance = job.centreDistance;
  j.divisionCount = automatic ? job.divisionCount : 0;
  j.clockwise = job.clockwise;
  j.automatic = automatic;
  jobs->start(j);
}

void Session::bindTrap(console::TrapKey key, Screen handler) { console.traps.bind(key, std::move(handler)); }

}  // namespace talverno
