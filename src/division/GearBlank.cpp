// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/GearBlank.hpp"

#include "division/DivisionPlan.hpp"

namespace talverno {

GearBlank gearBlank(int teeth, double moduleMm, CutterSet set) {
  GearBlank g;
  g.outsideDiameter = moduleMm * (teeth + 2);
  g.pitchDiameter = moduleMm * teeth;
  g.wholeDepth = 2.25 * moduleMm;
  g.spaceWidth = kDivisionPi * moduleMm / 2;
  // The set of eight involute cutters: each for a range of tooth counts,
  // numbered here as the diametral pitch set; the module set counts the
  // other way.
  struct Range {
    int cutter, first, last;
  };
  static constexpr Range kCutters[] = {{1, 135, 0}, {2, 55, 134}, {3, 35, 54}, {4, 26, 34},
                                       {5, 21, 25}, {6, 17, 20},  {7, 14, 16}, {8, 12, 13}};
  for (const Range& r : kCutters)
    if (teeth >= r.first && (r.last == 0 || teeth <= r.last)) {
      g.cutter = set == CutterSet::DiametralPitch ? r.cutter : 9 - r.cutter;
      g.cutterFirst = r.first;
      g.cutterLast = r.last;
    }
  return g;
}

}  // namespace talverno
