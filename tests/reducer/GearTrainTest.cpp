// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "console/Failure.hpp"
#include "reducer/GearTrain.hpp"

namespace talverno {
namespace {

TEST(GearTrain, ComputesProductsAndRatio) {
  struct Case {
    std::int16_t axes, motor, output;
    // The gears between motor and output: each list holds axes - 2 entries, so both are empty for
    // a two-axis train.
    std::vector<float> driven, driving;
    // The train ratio is signed: driven over drive when that is at least 1, otherwise the inverse
    // made negative. Motor 40 with 30 and 30 against 10, 10 and output 12 gives 36000 to 1200, so
    // -30, and a plain ratio of 1/30.
    double drive, drivenProduct, trainRatio, ratio;
  } cases[] = {
      {2, 10, 20, {}, {}, 10, 20, 2, 2},
      {2, 20, 10, {}, {}, 20, 10, -2, 0.5},
      {2, 15, 15, {}, {}, 15, 15, 1, 1},
      {3, 10, 45, {20}, {15}, 150, 900, 6, 6},
      {3, 200, 200, {200}, {200}, 40000, 40000, 1, 1},
      {4, 10, 50, {30, 40}, {10, 10}, 1000, 60000, 60, 60},
      {4, 40, 12, {10, 10}, {30, 30}, 36000, 1200, -30, 1.0 / 30},
      {2, 12, 1000, {}, {}, 12, 1000, 1000.0 / 12, 1000.0 / 12},
      {4, 10, 10, {20.5f, 1}, {1, 1}, 10, 205, 20.5, 20.5},
  };
  for (const auto& c : cases) {
    GearTrain t;
    t.axisCount = c.axes;
    t.motorTeeth = c.motor;
    t.outputTeeth = c.output;
    t.drivenTeeth = c.driven;
    t.drivingTeeth = c.driving;
    const TrainProducts p = computeTrainRatio(t);
    EXPECT_DOUBLE_EQ(p.driveProduct, c.drive);
    EXPECT_DOUBLE_EQ(p.drivenProduct, c.drivenProduct);
    EXPECT_DOUBLE_EQ(p.trainRatio, c.trainRatio);
    EXPECT_DOUBLE_EQ(ratioFromTrain(p.trainRatio), c.ratio);
  }
}

TEST(GearTrain, AnOverflowingProductIsARuntimeFailure) {
  GearTrain t;
  t.axisCount = 12;
  t.motorTeeth = 10;
  t.outputTeeth = 10;
  // Each 3e38 still fits a float, but ten multiplied together pass even a double's limit of about
  // 1.8e308.
  t.drivenTeeth.assign(10, 3e38f);  // driven product overflows: no ratio
  t.drivingTeeth.assign(10, 2);
  EXPECT_THROW(computeTrainRatio(t), console::RuntimeFailure);
  t.drivingTeeth.assign(10, 3e38f);  // both overflow: inf / inf
  EXPECT_THROW(computeTrainRatio(t), console::RuntimeFailure);
  // Only the drive product overflows now: 10240 over infinity would be a finite 0, so this must
  // fail too.
  t.drivenTeeth.assign(10, 2);
  EXPECT_THROW(computeTrainRatio(t), console::RuntimeFailure);
}

}  // namespace
}  // namespace talverno
