// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The blank of a spur gear from its tooth count and module: the diameters,
// the depth to cut, and the involute cutter of the usual set of eight.
namespace talverno {

// The two numberings of the set of eight cutters: the module set (European,
// No. 1 for the fewest teeth) and the diametral pitch set (Brown & Sharpe,
// No. 1 from 135 teeth to the rack).
enum class CutterSet { Module, DiametralPitch };

// The modules the gear helper takes, millimetres.
inline constexpr double kSmallestModuleMm = 0.05;
inline constexpr double kLargestModuleMm = 100;

struct GearBlank {
  double outsideDiameter = 0;           // mm: module x (teeth + 2)
  double pitchDiameter = 0;             // mm: module x teeth
  double wholeDepth = 0;                // mm: addendum 1 module + dedendum 1.25 modules
  double spaceWidth = 0;                // mm: the tooth space on the pitch circle, pi x module / 2
  int cutter = 0;                       // 1 to 8 in the set's numbering, 0 for fewer than 12 teeth
  int cutterFirst = 0, cutterLast = 0;  // the teeth the cutter is for (last 0: up to a rack)
};

inline constexpr double kMillimetresPerInch = 25.4;

GearBlank gearBlank(int teeth, double moduleMm, CutterSet set);
// The module of a diametral pitch (teeth per inch of pitch diameter).
inline double moduleOfDiametralPitch(double pitch) { return kMillimetresPerInch / pitch; }

}  // namespace talverno
