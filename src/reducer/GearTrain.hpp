// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A gear or belt train on parallel axes, from the motor (axis 1) to the output.
#include <cstdint>
#include <vector>

namespace talverno {

struct GearTrain {
  std::int16_t axisCount = 0;
  std::int16_t motorTeeth = 0;
  // Intermediate axes 2 .. N-1, index 0 = axis 2. With 3 axes the counts are
  // whole; with 4 or more they may hold fractions.
  std::vector<float> drivenTeeth;
  std::vector<float> drivingTeeth;
  std::int16_t outputTeeth = 0;
  int enteredCounts = 0;  // counts accepted so far, in the order they are asked

  int tableRows() const { return axisCount > 4 ? 43 : 25; }
  // Every wheel of an N-axis train: the motor's, two per intermediate axis, the output's.
  int countsNeeded() const { return 2 * axisCount - 2; }
  bool complete() const { return axisCount >= 2 && enteredCounts >= countsNeeded(); }
  void clear() {
    axisCount = motorTeeth = outputTeeth = 0;
    enteredCounts = 0;
  }
};

struct TrainProducts {
  double driveProduct = 0;
  double drivenProduct = 0;
  double trainRatio = 0;  // 1 or more: reduction; below -1: multiplication
};

// The products in the order of the intermediate axes (2 and 3 first, then 4,
// 5, ...), the motor or output count last, and the signed ratio. Throws
// RuntimeFailure when a product or the ratio is not a finite non-zero number.
TrainProducts computeTrainRatio(const GearTrain& train);
// The value stored in the configuration: motor turns per output turn.
double ratioFromTrain(double trainRatio);

}  // namespace talverno
