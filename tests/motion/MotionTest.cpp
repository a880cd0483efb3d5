// SPDX-License-Identifier: GPL-2.0-or-later
// The motion's one position against a table behind gears with lash, for
// moves cut short by the stop key at every step of their plan; and the keys
// a move takes while it runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "config/MachineConfig.hpp"
#include "config/MachineSettings.hpp"
#include "drive/DriveScale.hpp"
#include "motion/Motion.hpp"
#include "support/FakeConsole.hpp"

namespace talverno {
namespace {

// A board whose table follows the motor through `lash` steps of play.
struct LashedTable : PortDevice {
  long lash = 0;
  long motor = 0, table = 0;
  int last = 0;
  void write(std::uint8_t b) override {
    if ((b & 8) && !(last & 8)) {
      motor += (b & 2) ? -1 : 1;
      // The table moves when the motor leaves the play on either side.
      if (motor > table + lash) table = motor - lash;
      if (motor < table) table = motor;
    }
    last = b;
  }
  bool simulated() const override { return true; }
};

struct MotionFixture : ::testing::Test {
  testing::FakeConsole f;
  LashedTable board;
  Motion motion{f.console, board};
  MachineConfig config;
  DriveScale scale;
  MachineSettings settings;

  // 400 steps a turn; `lashSteps` of take-up set and on the board.
  void configure(long lashSteps) {
    config.timingSeconds = 0.03125f;
    scale.stepsPerTurn = 400;
    scale.stepMode = StepMode::Full;
    settings.backlashDegrees = static_cast<double>(lashSteps) * 360.0 / 400;
    settings.approach = ApproachSide::CounterClockwise;
    board.lash = lashSteps;
    // The table bears on the counter-clockwise side already: the preload
    // leaves it where it is.
    board.table = board.motor - board.lash;
    motion.configure(config, scale, settings);
  }
  long tableFromStart() const { return board.table; }
};

// Esc pressed after the k-th motor step of a move: one press, taken by the move.
StepDrawing escAfter(testing::FakeConsole& f, long k) {
  StepDrawing d;
  auto made = std::make_shared<long>(0);
  d.afterClockHigh = [&f, made, k] {
    if (++*made == k) f.console.feedKey(console::keys::kEsc);
  };
  return d;
}

// A trap (F2, F10) fired after the k-th motor step: the move is left by an
// exception, wherever it is, even inside a take-up.
struct Trapped {};
StepDrawing trapAfter(long k) {
  StepDrawing d;
  auto made = std::make_shared<long>(0);
  d.afterClockHigh = [made, k] {
    if (++*made == k) throw Trapped{};
  };
  return d;
}

TEST_F(MotionFixture, ThePositionIsTheTablesWhereverTheStopKeyOrATrapCutsAMove) {
  // Clockwise against the approach: the lash first, past the target by the
  // lash, then back twice the lash; every step of that plan a stop, and
  // then another move the same way and one back.
  for (const bool trap : {false, true}) {
    for (const long lash : {0L, 5L}) {
      for (long k = 1; k <= 30 + 3 * lash; ++k) {
        SCOPED_TRACE(std::string(trap ? "trap" : "stop key") + ", lash " + std::to_string(lash) +
                     ", cut after motor step " + std::to_string(k));
        board = LashedTable{};
        MotionFixture::configure(lash);
        const long start = motion.position();
        const long tableStart = board.table;
        MoveOutcome out;
        try {
          out = motion.moveBy(-30, Direction::CounterClockwise, MoveKind::Long, AfterMove::Hold,
                              trap ? trapAfter(k) : escAfter(f, k));
        } catch (const Trapped&) {
          out.stopped = true;
        }
        EXPECT_EQ(motion.position() - start, board.table - tableStart);
        // And the next moves, from there, end where they are asked to.
        motion.moveTo(start + 7, Direction::CounterClockwise, MoveKind::Short);
        EXPECT_EQ(board.table - tableStart, 7);
        EXPECT_EQ(motion.position() - start, 7);
        motion.moveTo(start - 4, Direction::CounterClockwise, MoveKind::Short);
        EXPECT_EQ(board.table - tableStart, -4);
        // Counter-clockwise last, as the next case's board starts bearing.
        motion.moveTo(start + 7, Direction::CounterClockwise, MoveKind::Short);
        if (k < 30 + 3 * lash) {
          EXPECT_TRUE(out.stopped);
        }
      }
    }
  }
}

// A board that records whether a step was ever made with the clamp (d5)
// high, and that leaves the move by an exception, as a trap at its check
// point does, at the first write that engages the clamp.
struct ClampedBoard : PortDevice {
  bool throwAtEngage = true, stepClamped = false;
  int last = 0;
  void write(std::uint8_t b) override {
    if ((b & 8) && !(last & 8) && (b & 0x20)) stepClamped = true;
    const bool engaging = (b & 0x20) && !(last & 0x20);
    last = b;
    if (engaging && throwAtEngage) {
      throwAtEngage = false;
      throw Trapped{};
    }
  }
  bool simulated() const override { return true; }
};

TEST(MotionClamp, ATrapAtTheClampsEngagingStillLetsItGoBeforeTheNextStep) {
  testing::FakeConsole f;
  ClampedBoard board;
  Motion motion{f.console, board};
  MachineConfig config;
  config.timingSeconds = 0.03125f;
  DriveScale scale;
  scale.stepsPerTurn = 400;
  MachineSettings settings;
  settings.clampOutput = "d5";
  motion.configure(config, scale, settings);
  EXPECT_THROW(motion.index(10, Direction::CounterClockwise, MoveKind::Index, AfterMove::Hold), Trapped);
  motion.index(10, Direction::CounterClockwise, MoveKind::Index, AfterMove::Hold);
  EXPECT_FALSE(board.stepClamped);
}

TEST_F(MotionFixture, OnlyALongMoveTakesTheStopKeyAndOnlyAnIndexDropsTheRunsKeys) {
  configure(0);
  struct Case {
    MoveKind kind;
    std::string key;
    bool taken;
    int beeps;
  } cases[] = {
      {MoveKind::Short, console::keys::kEsc, false, 0},
      {MoveKind::Long, console::keys::kEsc, true, 0},
      {MoveKind::Long, " ", false, 0},
      {MoveKind::Index, " ", true, 1},
      {MoveKind::Index, "b", true, 1},
      {MoveKind::Index, "G", true, 1},
      {MoveKind::Index, "c", true, 1},
      {MoveKind::Index, "P", false, 0},
      {MoveKind::Index, console::keys::kEsc, false, 0},
      {MoveKind::LongIndex, console::keys::kEsc, true, 0},
      {MoveKind::LongIndex, " ", true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    while (f.console.hasKey()) f.console.takeKey();
    f.frontEnd.beeps = 0;
    bool fed = false;
    StepDrawing d;
    d.afterClockHigh = [&] {
      if (!fed) f.console.feedKey(c.key);
      fed = true;
    };
    motion.index(10, Direction::CounterClockwise, c.kind, AfterMove::Hold, d);
    EXPECT_EQ(f.console.hasKey(), !c.taken);
    EXPECT_EQ(f.frontEnd.beeps, c.beeps);
  }
  // Between moves every key reaches the buffer.
  f.console.feedKey(" ");
  EXPECT_TRUE(f.console.hasKey());
}

}  // namespace
}  // namespace talverno
