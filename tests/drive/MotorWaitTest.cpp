// SPDX-License-Identifier: GPL-2.0-or-later
// The motor's wait on a virtual clock whose sleeps end late as a real one's
// do: it sleeps to a margin before each deadline and spins only that margin,
// the margin follows the lateness, and a present that would cross a
// deadline waits for the write.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "console/Console.hpp"
#include "drive/StepperPort.hpp"

namespace talverno::console {
namespace {

// Virtual time: a quantum per check point; a sleep ends `late` after its time.
class LateClock : public Clock {
 public:
  double late = 0;
  int sleeps = 0;
  double now() const override { return now_; }
  void tick() override { now_ += 1e-6; }
  void sleepUntil(double t) override {
    ++sleeps;
    if (t + late > now_) now_ = t + late;
  }
  void advance(double seconds) { now_ += seconds; }

 private:
  double now_ = 0;
};

// A front end whose present costs `presentSeconds` of the clock's time and
// which, inside a motor wait, presents only when the present fits.
class CostlyFrontEnd : public FrontEnd {
 public:
  explicit CostlyFrontEnd(LateClock& clock) : clock_(clock) { cost.add(presentSeconds); }
  double presentSeconds = 0.005;
  int presentsInMotion = 0;
  std::vector<double> idleReturnLateness;  // how far past the time given each Busy idle returned
  RecentWorst cost{0.005, 0, 0.05};        // its cost is known from the start
  // Out of motion a check point presents, as the real front ends do.
  void pump(Console& c) override {
    if (!c.inMotion() && presentOutOfMotion) clock_.advance(presentSeconds);
  }
  bool presentOutOfMotion = false;
  void idle(Console& c, double until, IdleKind kind) override {
    if (kind != IdleKind::Busy) return;
    if (c.inMotion() ? motionFrameFits(c.now(), until, cost) : presentFits(c.now(), until, cost)) {
      clock_.advance(presentSeconds);
      cost.add(presentSeconds);
      if (c.inMotion()) ++presentsInMotion;
    }
    if (c.now() < until) clock_.advance(std::min(until - c.now(), 0.003));
    idleReturnLateness.push_back(c.now() - until);
  }
  void beep() override {}
  // A fast move's short slots: a small present of `slotSeconds` when it fits,
  // ten a second at most.
  double slotSeconds = 0.0002;
  RecentWorst slotCost{0.0003, 0, 0.05};
  int slotPresents = 0, beforeMoves = 0;
  double lastSlotFrame = -1;
  std::vector<double> slotReturnLateness;
  void shortSlot(Console& c, double until) override {
    if (c.now() - lastSlotFrame < kMotionFrameSeconds) return;
    lastSlotFrame = c.now();
    if (!shortSlotFits(c.now(), until, slotCost)) return;
    clock_.advance(slotSeconds);
    slotCost.add(slotSeconds);
    ++slotPresents;
    slotReturnLateness.push_back(c.now() - until);
  }
  void beforeMove(Console&) override { ++beforeMoves; }

 private:
  LateClock& clock_;
};

struct TimedPort : PortDevice {
  const Clock* clock = nullptr;
  std::vector<double> times;
  void write(std::uint8_t) override { times.push_back(clock->now()); }
  bool simulated() const override { return true; }
};

struct Rig {
  LateClock clock;
  CostlyFrontEnd frontEnd{clock};
  Console console{clock, frontEnd, nullptr};
  TimedPort port;
  StepperPort stepper{console, port};
  Rig() { port.clock = &clock; }
  // The largest error of a half period (from each write to the next) over a move.
  double worstHalfPeriodError(long steps, float timing, std::size_t skip = 0) {
    port.times.clear();
    stepper.move(steps, Direction::Clockwise, StepMode::Full, timing, AfterMove::Hold);
    double worst = 0;
    for (std::size_t i = 1 + skip; i < port.times.size(); ++i)
      worst = std::max(worst, std::fabs(port.times[i] - port.times[i - 1] - timing / 2.0));
    return worst;
  }
};

TEST(MotorWait, SleepsToAMarginBeforeTheDeadlineAndSpinsOnlyTheMargin) {
  Rig r;
  r.clock.late = 30e-6;  // every sleep ends 30 us late, within the margin
  EXPECT_LT(r.worstHalfPeriodError(200, 1.0f / 512), 5e-6);
  // One sleep a half period, the margin spun in check points of 1 us.
  EXPECT_EQ(r.clock.sleeps, 400);
  const double margin = r.console.spinMargin(977e-6);
  EXPECT_GT(margin, 30e-6);
  EXPECT_LT(margin, 200e-6);  // tens of microseconds, not the half period (977 us)
}

TEST(MotorWait, TheMarginFollowsSleepsThatEndLaterWithinAQuarterOfTheWait) {
  Rig r;
  r.clock.late = 200e-6;  // beyond the first margin: the first half periods are late
  const double before = r.console.spinMargin(977e-6);
  EXPECT_GT(r.worstHalfPeriodError(4, 1.0f / 512), 20e-6);
  EXPECT_GT(r.console.spinMargin(977e-6), 200e-6);
  EXPECT_GT(r.console.spinMargin(977e-6), before);
  EXPECT_LT(r.worstHalfPeriodError(100, 1.0f / 512), 5e-6);  // on time again
  r.clock.late = 0;                                          // and it comes down again when the sleeps improve
  r.worstHalfPeriodError(20000, 1.0f / 512);
  EXPECT_LT(r.console.spinMargin(977e-6), 150e-6);
  // Sleeps later still never make the wait a spin of most of a half period.
  r.clock.late = 800e-6;
  r.worstHalfPeriodError(200, 1.0f / 512);
  EXPECT_LE(r.console.spinMargin(977e-6), 977e-6 / 4);
}

TEST(MotorWait, ALongWaitKeepsRoomForARareLateWakeUp) {
  Rig r;
  r.worstHalfPeriodError(20000, 1.0f / 512);  // sleeps on time for long: the lateness seen is nil
  r.clock.late = 250e-6;                      // then one late wake-up after another
  EXPECT_LT(r.worstHalfPeriodError(20, 1.0f / 32), 5e-6);
  EXPECT_LE(r.console.spinMargin(15.625e-3), 400e-6);
}

TEST(MotorWait, APresentThatWouldCrossADeadlineWaitsForTheWrite) {
  struct Case {
    float timing;
    bool presentsDuringTheMove;
  } cases[] = {{1.0f / 128, false}, {1.0f / 16, true}};  // half periods of 3.9 ms and 31 ms; a present costs 5 ms
  for (const Case& c : cases) {
    Rig r;
    EXPECT_LT(r.worstHalfPeriodError(40, c.timing), 5e-6) << c.timing;
    EXPECT_EQ(r.frontEnd.presentsInMotion > 0, c.presentsDuringTheMove) << c.timing;
    for (double late : r.frontEnd.idleReturnLateness) EXPECT_LE(late, 1e-9) << c.timing;
  }
}

// A present once dear (a loaded moment, a whole redraw) and cheap since:
// the moves after it get their picture again, on time.
TEST(MotorWait, ADearPresentOnceDoesNotKeepLaterMovesWithoutTheirPicture) {
  Rig r;
  r.frontEnd.cost.add(0.05);
  r.frontEnd.presentSeconds = 0.001;
  r.frontEnd.cost.add(0.001);
  EXPECT_LT(r.worstHalfPeriodError(200, 1.0f / 64), 5e-6);  // half periods of 7.8 ms
  EXPECT_GT(r.frontEnd.presentsInMotion, 0);
  for (double late : r.frontEnd.idleReturnLateness) EXPECT_LE(late, 1e-9);
}

TEST(MotorWait, AFastMoveGetsSmallFramesInShortSlotsOnlyWhereTheyFit) {
  // Half periods of 977 us at 1/512 s, too short for the front end's slice:
  // a frame of 0.2 ms fits before the sleep, one of 0.9 ms never does.
  struct Case {
    double frameSeconds;
    bool framesDuringTheMove;
  } cases[] = {{0.0002, true}, {0.0009, false}};
  for (const Case& c : cases) {
    Rig r;
    r.frontEnd.slotSeconds = c.frameSeconds;
    r.frontEnd.slotCost.add(c.frameSeconds);
    EXPECT_LT(r.worstHalfPeriodError(1024, 1.0f / 512), 5e-6) << c.frameSeconds;  // two seconds of steps
    if (c.framesDuringTheMove) {
      EXPECT_GE(r.frontEnd.slotPresents, 15) << "ten a second";
      EXPECT_LE(r.frontEnd.slotPresents, 21);
    } else {
      EXPECT_EQ(r.frontEnd.slotPresents, 0);
    }
    for (double late : r.frontEnd.slotReturnLateness) EXPECT_LE(late, 1e-9) << c.frameSeconds;
    EXPECT_EQ(r.frontEnd.beforeMoves, 1) << "told once, before the move's first step";
  }
}

TEST(PresentCost, OneOutlierCostsOneSkipAndACostThatStaysHighStays) {
  RecentWorst cost{0.0003, 0, 0.05};
  for (int i = 0; i < 5; ++i) cost.add(0.0002);
  cost.add(0.011);  // the X server busy once
  EXPECT_FALSE(shortSlotFits(0, 0.0007, cost));
  EXPECT_TRUE(shortSlotFits(0, 0.0007, cost)) << "eased to the recent small ones at once";
  for (int i = 0; i < 5; ++i) cost.add(0.0009);  // dear every time
  EXPECT_FALSE(shortSlotFits(0, 0.0007, cost));
  EXPECT_FALSE(shortSlotFits(0, 0.0007, cost));
}

TEST(MotorWait, NoPresentDelaysTheFirstWriteOfAMove) {
  Rig r;
  r.frontEnd.presentOutOfMotion = true;
  r.clock.advance(1.0);  // long after any write
  EXPECT_LT(r.worstHalfPeriodError(10, 1.0f / 512), 5e-6);
}

}  // namespace
}  // namespace talverno::console
