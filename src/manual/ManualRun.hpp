#pragma once
// What the manual run keeps across its rebuilds (C and the help).

namespace talverno {

struct ManualRunState {
  float positionAngle = 0;    // degrees from the reference, positive counter-clockwise
  int storedSlot = 1;         // 1 until the first position is stored
  float lastStoredAngle = 0;  // radians
};

}  // namespace talverno
