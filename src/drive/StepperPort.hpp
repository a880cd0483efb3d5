// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one piece that talks to the stepper board: builds the port bytes from
// the four line contributions and times the steps.
#include <cstdint>
#include <functional>

#include "config/MachineConfig.hpp"
#include "config/PortBits.hpp"
#include "console/Console.hpp"
#include "drive/Direction.hpp"
#include "drive/FirmwareAxis.hpp"
#include "drive/PortDevice.hpp"
#include "drive/Ramp.hpp"
#include "drive/SimulatedBoard.hpp"

namespace talverno {

// Moments inside a step where a caller may draw.
struct StepDrawing {
  std::function<void()> afterClockHigh;  // the test revolution's ring
  std::function<void()> beforeClockLow;  // the positioning and manual markers
  int roundsAfterClockLow = 0;           // the division run's short pause (check points)
};

// What a move leaves on the port when it is done.
enum class AfterMove {
  Hold,  // the last clock-low byte: the board holds the motor
  Idle,  // the idle byte
};

class StepperPort {
 public:
  // One motor move, a step or a run of steps, for as long as it lives: F1
  // and F2 wait for its end (the console's move rule), and at its end the
  // simulated board's position goes to the event log. Moves nest; only the
  // outermost one counts.
  class Move {
   public:
    explicit Move(StepperPort& port);
    ~Move();
    Move(const Move&) = delete;
    Move& operator=(const Move&) = delete;

   private:
    StepperPort& port_;
  };

  // `board`: the simulated board behind the device, or none.
  StepperPort(console::Console& console, PortDevice& device, SimulatedBoard* board = nullptr)
      : console_(console), device_(device), board_(board), firmware_(device.firmware()) {}

  // Every line low.
  void idle();
  // Waits until half of timingSeconds has passed since `since` (console seconds).
  void halfPeriodWait(float timingSeconds, double since);
  // One step of timingSeconds (seconds) in the direction and mode given; its
  // low half ends before the next write (a step, the idle byte) or the end
  // of move(), so that a caller's work between steps falls inside it:
  //
  //   clock  ‾‾‾‾‾‾‾‾‾‾|__________      one step = timingSeconds
  //          <- half ->  <- half ->     (deadlines from each write, or
  //                                      from the last deadline when the
  //                                      write was on time)
  //   byte   E+D+H+8     E+D+H
  // A timing below kShortestTimingSeconds is stepped at that delay.
  void step(Direction direction, StepMode mode, float timingSeconds, const StepDrawing& drawing = {});
  // `count` steps as one move, then what `after` says, still inside it;
  // ramped as `ramp` says (its default: every step timingSeconds).
  void move(long count, Direction direction, StepMode mode, float timingSeconds, AfterMove after,
            const StepDrawing& drawing = {}, const Ramp& ramp = {});

  // The end of a run of step() calls: the last low half waited for, then
  // what `after` says.
  void finishSteps(AfterMove after);

  bool simulated() const { return device_.simulated(); }

  // Steps made since the start, counter-clockwise positive (steps of the
  // mode each was made in); on a firmware's board, as it last reported them.
  long position() const { return firmware_ ? firmware_->motorSteps() : position_; }
  // The firmware that makes the moves, when the board has one.
  FirmwareAxis* firmware() const { return firmware_; }
  // Called after the clock-high write of every step, when the new step
  // stands: the reference sensor's and the trigger's watch. It may throw to
  // stop the move there (the board keeps holding the motor).
  void setStepObserver(std::function<void()> observer) { stepObserver_ = std::move(observer); }
  // A free data line (bit 4 to 7) set or cleared at once and in every byte
  // after it; the board's four lines keep their levels.
  void setDataOutput(int bit, bool level);
  // The same written straight to the device, without a check point: no
  // trap fires and no time passes (an output let go on leaving a screen).
  void setDataOutputAtOnce(int bit, bool level);
  // Every output low and the board idle: the way out of the program.
  void allOutputsOff();
  PortDevice& device() { return device_; }
  SimulatedBoard* simulatedBoard() const { return board_; }

 private:
  // Writes the byte; then a check point, unless the caller makes it.
  void write(std::uint8_t byte, bool checkPoint = true);
  // Where the half period that a write has just started counts from: the
  // deadline it follows when the write came within kOnTime of it, so that
  // the small delay of every write does not add up over a move; after a
  // longer delay the write itself, so that no half period is cut short.
  double halfPeriodStart() const;
  static constexpr double kOnTime = 25e-6;
  // Waits for the low half of the last step, when it is still to come.
  void finishLowHalf();
  double deadline_ = -1;    // of the last half period waited for
  double pendingLow_ = -1;  // the deadline of the last step's low half, not yet waited for
  double writtenAt_ = -1;   // when the last byte reached the device

  // The line contributions, named once in port_bits; the byte is built from
  // them by port_bits::portByte alone.
  static int directionValue(Direction d) { return d == Direction::Clockwise ? port_bits::kClockwise : 0; }
  static int halfStepValue(StepMode m) { return m == StepMode::Half ? port_bits::kHalfStep : 0; }

  console::Console& console_;
  PortDevice& device_;
  SimulatedBoard* board_;
  FirmwareAxis* firmware_;
  std::uint8_t lastByte_ = 0;
  std::uint8_t outputBits_ = 0;  // the free data lines, high bits of every byte
  long position_ = 0;
  std::function<void()> stepObserver_;
};

}  // namespace talverno
