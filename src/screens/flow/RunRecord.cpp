// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/flow/RunRecord.hpp"

#include "screens/flow/ScreenText.hpp"

namespace talverno {

void recordPoint(Session& s, const JobPoint& point) {
  s.recordPoint(point);
  showRecordFailure(s);
}

void recordMoveStart(Session& s, int pointNumber, long steps) {
  s.recordMoveStart(pointNumber, steps);
  showRecordFailure(s);
}

void showRecordFailure(Session& s) {
  // The manual run starts its record before its screen is drawn, and says
  // it once the screen stands.
  if (!s.jobs || s.jobs->failure().empty() || s.screen.recordFailureShown || s.text().rows() < 60) return;
  s.screen.recordFailureShown = true;
  s.console.beep();
  at(s, 60, 1, " ATTENZIONE : impossibile registrare il lavoro su disco (motivo all'uscita)");
}

}  // namespace talverno
