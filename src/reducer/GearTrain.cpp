// SPDX-License-Identifier: GPL-2.0-or-later
#include "reducer/GearTrain.hpp"

#include <cmath>

#include "console/Failure.hpp"

namespace talverno {

namespace {

// Tooth counts near the single-precision limit overflow the products: such a
// train has no ratio to store.
TrainProducts checked(const TrainProducts& p) {
  // A tooth count of 0 needs no test in products: dividing doubles by it gives infinity or NaN,
  // which is refused here, as a zero product is.
  for (double v : {p.driveProduct, p.drivenProduct, p.trainRatio})
    if (!std::isfinite(v) || v == 0) throw console::RuntimeFailure("the gear train's products overflow");
  return p;
}

TrainProducts products(const GearTrain& t) {
  TrainProducts p;
  if (t.axisCount == 2) {
    p.driveProduct = t.motorTeeth;
    p.drivenProduct = t.outputTeeth;
    // The larger count is divided by the smaller and the sign tells the case: 20 to 40 teeth gives
    // 2, 40 to 20 gives -2, equal counts give 1.
    if (t.motorTeeth > t.outputTeeth)
      p.trainRatio = -(static_cast<double>(t.motorTeeth) / t.outputTeeth);
    else
      p.trainRatio = static_cast<double>(t.outputTeeth) / t.motorTeeth;
    return p;
  }
  double drive = 1, driven = 1;
  // Both vectors are read at the same index, so drivenTeeth must be at least as long as
  // drivingTeeth.
  for (std::size_t i = 0; i < t.drivingTeeth.size(); ++i) {
    drive *= static_cast<double>(t.drivingTeeth[i]);
    driven *= static_cast<double>(t.drivenTeeth[i]);
  }
  p.driveProduct = drive * t.motorTeeth;
  p.drivenProduct = driven * t.outputTeeth;
  if (p.drivenProduct >= p.driveProduct)
    p.trainRatio = p.drivenProduct / p.driveProduct;
  else
    p.trainRatio = -(p.driveProduct / p.drivenProduct);
  return p;
}

}  // namespace

TrainProducts computeTrainRatio(const GearTrain& t) { return checked(products(t)); }

// Undoes the signed form: 2 stays 2, and -2 becomes 0.5.
double ratioFromTrain(double trainRatio) { return trainRatio >= 1 ? trainRatio : 1 / std::fabs(trainRatio); }

}  // namespace talverno
