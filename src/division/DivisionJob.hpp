// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The inputs of one division, filled afresh by each input screen.

namespace talverno {

struct DivisionJob {
  float objectDiameter = 0;  // mm
  float toolDiameter = 0;    // mm
  float centreDistance = 0;  // mm, radius of the circle of the divisions
  float divisionCount = 0;   // need not be whole
  float divisionAngle = 0;   // degrees between neighbouring divisions
  float stepsCheck = 0;      // steps of one division from the real ratio
  bool clockwise = true;
};

}  // namespace talverno
