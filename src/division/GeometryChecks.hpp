// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The geometry rules a division request must pass: material left at the
// rim, and neighbouring tool positions that do not overlap. The input and
// run screens only ask them.
#include "division/DivisionJob.hpp"

namespace talverno {

// Whether the tool leaves material between its edge and the object's rim:
// half the object's diameter less the distance is more than half the tool.
bool materialLeft(const DivisionJob& job);
// Whether two neighbouring divisions of the automatic run stand apart: half
// the distance between their centres, distance x sin(divisionAngle / 2),
// is more than half the tool (pi as the division geometry takes it).
bool divisionsApart(const DivisionJob& job);
// Whether the manual run's tool can turn round the centre at all: half the
// tool less than the distance.
bool toolClearOfCentre(const DivisionJob& job);
// Whether two positions of the manual run, at angles in radians, stand
// apart: distance x |sin((a - b) / 2)| more than half the tool.
bool positionsApart(const DivisionJob& job, float angleA, float angleB);

}  // namespace talverno
