// SPDX-License-Identifier: GPL-2.0-or-later
// The reference sensor's check against a table behind gears with lash and a
// sensor of some width: random walks of moves never raise an alarm on a
// healthy table, and a slip of one step beyond the tolerance is always
// found, with the count of steps lost, once the table next meets the
// sensor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>

#include "motion/ReferenceCheck.hpp"

namespace talverno {
namespace {

constexpr long kTurn = 2000;

// A table behind `lash` steps of play; the sensor active while the table is
// within `half` steps of 0 (so 2 * half + 1 steps wide).
struct Table {
  long lash, half;
  long motor = 700, gear = 700;  // the gear's side bearing counter-clockwise
  long missed = 0;               // steps the table missed, counter-clockwise positive
  long slip = 0;                 // steps the table still has to miss
  long at() const { return gear - missed; }
  bool active() const {
    long d = ((at() % kTurn) + kTurn) % kTurn;
    if (d > kTurn / 2) d -= kTurn;
    return std::labs(d) <= half;
  }
  void step(Direction d) {
    const long by = d == Direction::CounterClockwise ? 1 : -1;
    motor += by;
    if (motor > gear) gear = motor;
    if (motor < gear - lash) gear = motor + lash;
    if (slip > 0 && (gear == motor || gear == motor + lash)) {
      --slip;  // a stall: the table stays where it is
      missed += by;
    }
  }
};

struct Walk {
  explicit Walk(Table t) : table(t) {}
  Table table;
  ReferenceCheck check;
  std::optional<ReferenceCheck::Finding> found;
  void step(Direction d) {
    table.step(d);
    if (!found) found = check.step(table.motor, d, table.active());
  }
  // The search as the motion makes it: onto the sensor, past it, back
  // onto it and out, and onto it again.
  void search(Direction sense) {
    const Direction back = sense == Direction::Clockwise ? Direction::CounterClockwise : Direction::Clockwise;
    auto until = [&](Direction d, bool on) {
      for (long k = 0; k < 2 * kTurn && table.active() != on; ++k) table.step(d);
      return table.motor;
    };
    if (table.active()) until(back, false);
    ReferenceCheck::Search seen;
    seen.onApproach = until(sense, true);
    seen.offBeyond = until(sense, false);
    seen.onComingBack = until(back, true);
    until(back, false);
    until(sense, true);
    check.setFromSearch(seen, table.motor);
  }
  void move(long steps) {
    check.moveStarted();
    for (long k = 0; k < std::labs(steps) && !found; ++k)
      step(steps > 0 ? Direction::CounterClockwise : Direction::Clockwise);
    if (!found) found = check.moveEnded(table.active());
  }
};

struct Machine {
  long lash, half, tolerance;
  Direction approach;
};

std::string name(const Machine& m) {
  return "lash " + std::to_string(m.lash) + ", sensor " + std::to_string(2 * m.half + 1) + " steps, tolerance " +
         std::to_string(m.tolerance) + (m.approach == Direction::Clockwise ? ", cw" : ", ccw");
}

std::vector<Machine> machines() {
  std::vector<Machine> out;
  for (long lash : {0L, 3L, 10L})
    for (long half : {1L, 20L, 200L})
      for (long tolerance : {2L, 9L})
        for (Direction a : {Direction::CounterClockwise, Direction::Clockwise})
          out.push_back({lash, half, tolerance, a});
  return out;
}

// Moves of every length, both ways, many of them ending in the sensor.
long randomMove(std::mt19937& rng, long half) {
  std::uniform_int_distribution<int> kind(0, 3);
  std::uniform_int_distribution<long> small(-3 * half - 12, 3 * half + 12), large(-kTurn, kTurn);
  return kind(rng) == 0 ? large(rng) : small(rng);
}

// The machine's table, its check configured and its reference searched.
Walk searched(const Machine& m) {
  Walk w(Table{m.lash, m.half});
  w.check.configure(kTurn, m.tolerance, m.approach, 0);
  w.search(m.approach);
  return w;
}

TEST(ReferenceCheck, AHealthyTableNeverRaisesAnAlarm) {
  for (const Machine& m : machines()) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      std::mt19937 rng(seed);
      Walk w = searched(m);
      EXPECT_EQ(w.check.widthSteps(), 2 * m.half + 1) << name(m);
      EXPECT_EQ(w.check.lashSteps(), m.lash) << name(m);
      EXPECT_TRUE(w.check.atReference()) << name(m);
      for (int i = 0; i < 60 && !w.found; ++i) w.move(randomMove(rng, m.half));
      EXPECT_FALSE(w.found) << name(m) << ", seed " << seed;
    }
  }
}

TEST(ReferenceCheck, ASlipJustBeyondTheToleranceIsFoundWithItsCount) {
  for (const Machine& m : machines()) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
      std::mt19937 rng(seed);
      Walk w = searched(m);
      for (int i = 0; i < 5; ++i) w.move(randomMove(rng, m.half));
      ASSERT_FALSE(w.found) << name(m);
      // The next move misses tolerance + 1 steps; whole turns afterwards
      // bring the table past the sensor both ways.
      const long lost = m.tolerance + 1;
      w.table.slip = lost;
      // A move long enough to lose them all in its own sense, its lash
      // turned over first.
      const long next = randomMove(rng, m.half), least = lost + 1 + m.lash;
      const long motorBefore = w.table.motor;
      w.move(next < 0 ? std::min(next, -least) : std::max(next, least));
      const bool counterClockwise = w.table.motor >= motorBefore;
      for (int i = 0; i < 4 && !w.found; ++i) w.move(i % 2 ? -kTurn - 7 : kTurn + 7);
      ASSERT_TRUE(w.found) << name(m) << ", seed " << seed;
      // The table is behind the count in the slipped move's sense: its edge
      // comes `lost` steps from where it was expected.
      ASSERT_TRUE(w.found->off) << name(m) << ", seed " << seed;
      EXPECT_EQ(std::labs(*w.found->off), lost) << name(m) << ", seed " << seed << (counterClockwise ? " ccw" : " cw");
    }
  }
}

// A pass that began on the sensor, or just past it (a run started a few
// steps off the reference): the next crossing a turn later is judged like
// any other. Here the table, stalled after leaving the sensor, stops short
// of it while the count stands past its edge: a loss, not a healthy stop.
TEST(ReferenceCheck, APassThatBeganOnTheSensorStillJudgesTheNextCrossing) {
  for (const Machine& m : machines()) {
    const long width = 2 * m.half + 1;
    for (long start : {1L, width / 2, width - 1, width + m.tolerance, width + m.tolerance + 3}) {
      Walk w = searched(m);
      const long sense = m.approach == Direction::CounterClockwise ? 1 : -1;
      w.move(sense * start);  // on in the approach sense, the pass of the search going on
      ASSERT_FALSE(w.found) << name(m) << ", start " << start;
      // Half a turn on, clear of the sensor, the table stalls for longer than
      // the sensor is wide; the count goes on to stop just beyond the sensor
      // a turn later, where no stop is judged.
      w.move(sense * (kTurn / 2));
      ASSERT_FALSE(w.found) << name(m) << ", start " << start;
      w.table.slip = width + m.tolerance + 10;
      w.move(sense * (kTurn / 2 - start + width + m.tolerance + 3));
      EXPECT_TRUE(w.found) << name(m) << ", start " << start << ": the loss was not seen";
    }
  }
}

// A move onto the reference that entered the sensor at its far edge and
// went on inside it: the edge seen proves the count where it was seen, not
// the stop, where the table may have missed steps since. Only an edge seen
// within the tolerance of the stop proves it (the motion then makes sure).
TEST(ReferenceCheck, AnEdgeSeenFarFromTheStopIsNoProofOfIt) {
  Walk w(Table{0, 20});  // a sensor 41 steps wide
  w.check.configure(kTurn, 2, Direction::CounterClockwise, 0);
  w.search(Direction::CounterClockwise);
  w.move(-100);  // clockwise, out of the sensor on its near side
  w.move(100);   // back onto the reference counter-clockwise: entered at its edge, the stop
  EXPECT_TRUE(w.check.atReference());
  EXPECT_TRUE(w.check.enteredThisMove());
  w.move(200);  // past the sensor
  w.check.moveStarted();
  for (int k = 0; k < 170; ++k) w.step(Direction::Clockwise);  // in at the far edge, 30 steps ago
  w.table.slip = 3;
  for (int k = 0; k < 30; ++k) w.step(Direction::Clockwise);  // on to the reference, 3 of them missed
  EXPECT_FALSE(w.found);
  EXPECT_TRUE(w.table.active());
  EXPECT_FALSE(w.check.enteredThisMove());
}

TEST(ReferenceCheck, ASavedWidthTakesTheReferenceAtTheFirstCrossingOnceTheGearsBear) {
  Walk w(Table{3, 20});
  w.check.configure(kTurn, 2, Direction::CounterClockwise, 3);
  w.check.setKnownWidth(41);
  w.move(-50);  // the gears come to bear clockwise, away from the sensor
  EXPECT_FALSE(w.check.known());
  w.move(-700);  // clockwise over the sensor: its far edge takes the reference
  ASSERT_TRUE(w.check.known());
  w.move(300);  // back over it, from the other side
  w.move(-300);
  EXPECT_FALSE(w.found);
  w.table.slip = 3;
  w.move(400);
  ASSERT_TRUE(w.found);
  ASSERT_TRUE(w.found->off);
  EXPECT_EQ(std::labs(*w.found->off), 3);
}

}  // namespace
}  // namespace talverno
