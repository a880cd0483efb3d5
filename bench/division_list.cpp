// SPDX-License-Identifier: GPL-2.0-or-later
// The possible-divisions list of rotary tables with many steps a turn: how
// long it takes to compute (it is computed each time the automatic input
// screen opens).
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "division/DivisionPlan.hpp"
#include "drive/DriveScale.hpp"

int main() {
  using namespace talverno;
  std::printf("| steps per turn | possible counts | milliseconds (best of 5) |\n|---|---|---|\n");
  for (double ratio : {90.0, 720.0, 5000.0}) {
    MachineConfig m;
    m.stepsPerRev = 200;
    m.stepMode = StepMode::Half;
    m.ratio = ratio;
    const DriveScale d = deriveDriveScale(m);
    double best = 1e9;
    std::size_t found = 0;
    for (int round = 0; round < 5; ++round) {
      const auto start = std::chrono::steady_clock::now();
      found = possibleDivisionCounts(d).size();
      best =
          std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::printf("| %d | %zu | %.2f |\n", d.stepsPerTurn, found, best);
  }
}
