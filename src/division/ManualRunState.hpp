// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the manual run keeps across its rebuilds (C and the help).

namespace talverno {

struct ManualRunState {
  // The workpiece's position (as the motion counts it) at the run's
  // reference, moved on by each whole turn: the steps shown are the
  // position's from it, so that they never drift from the motor's.
  long origin = 0;
  float positionAngle = 0;    // degrees from the reference: the steps times the step angle
  int storedSlot = 1;         // 1 until the first position is stored
  float lastStoredAngle = 0;  // radians
};

}  // namespace talverno
