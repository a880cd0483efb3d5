// SPDX-License-Identifier: GPL-2.0-or-later
// Random sessions through positioning, both division runs, their helps and
// traps, for every machine of the table: the position shown is always the
// motor's. Fixed seeds here; `make soak` runs new ones for as long as asked.
#include <gtest/gtest.h>

#include "support/RandomSession.hpp"

namespace talverno::testing {
namespace {

TEST(PositionProperty, RandomSessionsNeverLoseThePosition) {
  long keys = 0, checks = 0;
  for (const PositionCase& machine : positionCases())
    for (std::uint64_t seed = 1; seed <= 3; ++seed) {
      const RandomSessionOutcome o = runRandomSession(seed, machine, 150);
      EXPECT_TRUE(o.passed) << machine.name << ", seed " << seed << ": " << o.failure;
      keys += o.keys;
      checks += o.checks;
    }
  // The sessions reached the runs and compared positions there.
  EXPECT_GT(checks, 100) << keys << " keys";
}

}  // namespace
}  // namespace talverno::testing
