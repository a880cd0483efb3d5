// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the manual run keeps across its rebuilds (C and the help).

namespace talverno {

struct ManualRunState {
  // Steps from the reference, positive counter-clockwise, counted whole so
  // that the position shown never drifts from the motor's; back to 0 at each
  // whole turn.
  long stepsFromReference = 0;
  float positionAngle = 0;    // degrees from the reference: the steps times the step angle
  int storedSlot = 1;         // 1 until the first position is stored
  float lastStoredAngle = 0;  // radians
};

}  // namespace talverno
