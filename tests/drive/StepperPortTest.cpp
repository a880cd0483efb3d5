// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <vector>

#include "drive/DriveScale.hpp"
#include "drive/StepperPort.hpp"
#include "support/FakeConsole.hpp"

namespace talverno {
namespace {

// Drives a StepperPort against a device that records each byte with the fake console's time, then
// checks the bytes, their spacing and how key traps cut into a move. A step is two writes, clock
// high then clock low, and the port carries its timing and clock state from one call to the next,
// so the order of calls matters. The last tests need no port: they check the step counts and
// angles derived from a machine's configuration, and the 359 degree limit.
struct RecordingPort : PortDevice {
  std::vector<int> bytes;
  std::vector<double> times;
  // Null until SetUp points it at the fixture's console; write() dereferences it, so no byte may
  // be sent before then.
  const console::Console* console = nullptr;
  void write(std::uint8_t b) override {
    bytes.push_back(b);
    times.push_back(console->now());
  }
  bool simulated() const override { return true; }
};

struct Port : ::testing::Test {
  // Members are built in this order, and port takes references to the two above it, so it must
  // stay after them.
  testing::FakeConsole f;
  RecordingPort device;
  StepperPort port{f.console, device};
  float timing = 0.03125f;
  void SetUp() override { device.console = &f.console; }
};

// The bits add up: 8 is the clock, 4 half step, 2 clockwise, 1 enable. Clockwise in half steps is
// 8+4+2+1 = 15, then 7 once the clock falls.
TEST_F(Port, BuildsTheBytesFromTheFourLines) {
  struct Case {
    Direction direction;
    StepMode mode;
    std::vector<int> bytes;
  } cases[] = {{Direction::Clockwise, StepMode::Half, {15, 7}},
               {Direction::CounterClockwise, StepMode::Full, {9, 1}},
               {Direction::Clockwise, StepMode::Full, {11, 3}},
               {Direction::CounterClockwise, StepMode::Half, {13, 5}}};
  for (const auto& c : cases) {
    device.bytes.clear();
    port.step(c.direction, c.mode, timing);
    EXPECT_EQ(device.bytes, c.bytes);
  }
  device.bytes.clear();
  port.idle();
  EXPECT_EQ(device.bytes, std::vector<int>{0});
}

TEST_F(Port, AMoveMakesItsCountThenHoldsOrIdles) {
  // 28 steps at two writes each make 56 bytes, with nothing added for Hold.
  port.move(28, Direction::CounterClockwise, StepMode::Full, timing, AfterMove::Hold);
  ASSERT_EQ(device.bytes.size(), 56u);
  EXPECT_EQ(device.bytes.back(), 1);  // enabled, clock low: the board holds the motor
  device.bytes.clear();
  // Even a move of no steps carries out its ending, here the single idle byte.
  port.move(0, Direction::CounterClockwise, StepMode::Full, timing, AfterMove::Idle);
  EXPECT_EQ(device.bytes, std::vector<int>{0});
}

// The caller's work between two steps (drawing the next one) falls inside
// the low half, so that both halves of a step stay equal.
TEST_F(Port, WorkBetweenStepsIsInsideTheLowHalf) {
  for (int k = 0; k < 3; ++k) {
    port.step(Direction::CounterClockwise, StepMode::Full, timing);
    f.clock.jumpTo(f.clock.now() + 50e-6);  // 50 us of work before the next step
  }
  port.idle();
  // Three steps give six writes and idle() the seventh. The 5 us tolerance is below the 50 us of
  // work, so work added on top of a half period would fail.
  ASSERT_EQ(device.times.size(), 7u);
  for (std::size_t i = 1; i < device.times.size(); ++i)
    EXPECT_NEAR(device.times[i] - device.times[i - 1], 0.015625, 5e-6) << "half period " << i;
}

TEST_F(Port, HalfPeriodsAreCountedFromEachWrite) {
  StepDrawing slowDrawing;
  // 10 ms fits within the 15.625 ms half period, so the wait that follows has only 5.625 ms left
  // to run.
  slowDrawing.afterClockHigh = [this] { f.clock.jumpTo(f.clock.now() + 0.01); };  // drawing takes 10 ms
  port.step(Direction::CounterClockwise, StepMode::Full, timing, slowDrawing);
  port.step(Direction::CounterClockwise, StepMode::Full, timing);
  ASSERT_EQ(device.times.size(), 4u);
  EXPECT_NEAR(device.times[1] - device.times[0], 0.015625, 1e-4);  // not lengthened by the drawing
  EXPECT_NEAR(device.times[2] - device.times[0], 0.03125, 1e-4);
  EXPECT_NEAR(device.times[3] - device.times[2], 0.015625, 1e-4);
}

TEST_F(Port, TrapsOtherThanTheExitWaitForTheEndOfAMove) {
  for (auto key : {console::TrapKey::F1, console::TrapKey::F2}) {
    f.console.traps.enable(key);
    StepDrawing press;
    // The key arrives while the clock is high, in the middle of each step.
    press.afterClockHigh = [this, key] {
      f.console.feedKey(key == console::TrapKey::F1 ? console::keys::kF1 : console::keys::kF2);
    };
    device.bytes.clear();
    port.move(3, Direction::CounterClockwise, StepMode::Full, timing, AfterMove::Idle, press);
    EXPECT_EQ(device.bytes, (std::vector<int>{9, 1, 9, 1, 9, 1, 0}));  // the whole move, uncut
    try {
      f.console.checkPoint();
      ADD_FAILURE() << "the trap did not fire after the move";
    } catch (const console::TrapFired& fired) {
      EXPECT_EQ(fired.key, key);
    }
    // Leaves only the next key's trap enabled on its turn.
    f.console.traps.disable(key);
  }
}

TEST_F(Port, TheExitCutsAMoveAndTheNextStepMakesItsRisingEdge) {
  f.console.traps.enable(console::TrapKey::F10);
  StepDrawing cut;
  cut.afterClockHigh = [this] { f.console.feedKey(console::keys::kF10); };
  EXPECT_THROW(port.move(5, Direction::Clockwise, StepMode::Full, timing, AfterMove::Hold, cut), console::TrapFired);
  // The trap fires after the first high byte, so the clock is left high and the Hold ending is
  // never reached.
  EXPECT_EQ(device.bytes, (std::vector<int>{11}));
  port.step(Direction::Clockwise, StepMode::Full, timing);
  // With the clock still high, another 11 would make no edge; the port first writes 3, then the
  // step's own 11 and 3.
  EXPECT_EQ(device.bytes, (std::vector<int>{11, 3, 11, 3}));
}

TEST(DriveScale, DerivesStepsAndAngles) {
  // For 200 steps and ratio 3: 200 x 3 = 600 steps a turn, 360 / 200 = 1.8 degrees at the motor,
  // 1.8 / 3 = 0.6 at the work.
  struct Case {
    float stepsPerRev;
    double ratio;
    std::int32_t stepsPerTurn;
    float motorStepAngle;
  } cases[] = {{200, 1, 200, 1.8f},
               {200, 3, 600, 1.8f},
               {400, 1, 400, 0.9f},
               {200, 0.5, 100, 1.8f},
               {48, 1, 48, 7.5f},
               {32767, 1, 32767, 360.0f / 32767},
               {32768, 1, 32768, 360.0f / 32768},
               {400, 90, 36000, 0.9f},
               {400, 720, 288000, 0.9f},
               {2000000, 1, 2000000, 360.0f / 2000000}};
  for (const auto& c : cases) {
    MachineConfig m;
    m.stepsPerRev = c.stepsPerRev;
    m.ratio = c.ratio;
    DriveScale s = deriveDriveScale(m);
    EXPECT_EQ(s.stepsPerTurn, c.stepsPerTurn);
    EXPECT_FLOAT_EQ(s.motorStepAngle, c.motorStepAngle);
    EXPECT_FLOAT_EQ(s.inverseRatio, static_cast<float>(1.0 / c.ratio));
    EXPECT_NEAR(s.workStepAngle, c.motorStepAngle / c.ratio, 1e-5);
  }
  // One step above the largest count accepted in the table.
  MachineConfig big;
  big.stepsPerRev = 2000001;
  big.ratio = 1;
  EXPECT_FALSE(stepsPerTurnFits(big));
  EXPECT_THROW(deriveDriveScale(big), console::RuntimeFailure);
}

TEST(DriveScale, TheAngleFallsBackAtTheStepThatReaches359Degrees) {
  // The sign is ignored and 359 itself counts: 35900 of 36000 is exactly 359 degrees, 35899 is
  // 358.99, and 398 of 400 is 358.2.
  struct Case {
    long steps;
    std::int32_t stepsPerTurn;
    bool back;
  } cases[] = {{199, 200, false},      {200, 200, true},        {398, 400, false},     {399, 400, true},
               {-399, 400, true},      {35899, 36000, false},   {35900, 36000, true},  {287199, 288000, false},
               {287200, 288000, true}, {-287200, 288000, true}, {1999, 2000000, false}};
  for (const auto& c : cases)
    EXPECT_EQ(reaches359(c.steps, c.stepsPerTurn), c.back) << c.steps << " of " << c.stepsPerTurn;
}

}  // namespace
}  // namespace talverno
