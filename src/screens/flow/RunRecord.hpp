// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The run screens' record calls: each says on row 60, once, that the job
// record could not be written.
#include "division/JobLog.hpp"
#include "session/Session.hpp"

namespace talverno {

void recordPoint(Session& s, const JobPoint& point);
void recordMoveStart(Session& s, int pointNumber, long steps);
// Row 60 of a run screen (a row the runs leave empty), when the record
// failed and it was not said yet; nothing on a shorter screen.
void showRecordFailure(Session& s);

}  // namespace talverno
