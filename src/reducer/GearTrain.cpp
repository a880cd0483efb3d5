#include "reducer/GearTrain.hpp"

#include <cmath>

namespace talverno {

TrainProducts computeTrainRatio(const GearTrain& t) {
  TrainProducts p;
  if (t.axisCount == 2) {
    p.driveProduct = t.motorTeeth;
    p.drivenProduct = t.outputTeeth;
    if (t.motorTeeth > t.outputTeeth)
      p.trainRatio = -(static_cast<double>(t.motorTeeth) / t.outputTeeth);
    else
      p.trainRatio = static_cast<double>(t.outputTeeth) / t.motorTeeth;
    return p;
  }
  double drive = 1, driven = 1;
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

double ratioFromTrain(double trainRatio) { return trainRatio >= 1 ? trainRatio : 1 / std::fabs(trainRatio); }

}  // namespace talverno
