// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one owner of the physical move: the step port, the backlash take-up,
// the ramp, the board's other lines (clamp, done, reference sensor,
// trigger) and the one position of the workpiece. Screens ask it for moves
// and read its position; every move is planned whole here (the lash, the
// ramp, the outputs and their waits) and the step port only makes it.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/MachineConfig.hpp"
#include "config/MachineSettings.hpp"
#include "console/Console.hpp"
#include "drive/BacklashTakeUp.hpp"
#include "drive/DriveScale.hpp"
#include "drive/FirmwareAxis.hpp"
#include "drive/Ramp.hpp"
#include "drive/StepperPort.hpp"
#include "motion/BoardLines.hpp"

namespace talverno {

// What a move is, for the keys that arrive while it runs.
enum class MoveKind {
  Short,      // a step of the arrows, a take-up: keys wait in the buffer
  Long,       // G, the reference search, continuous rotation: Esc stops it
  Index,      // a run's index: the space bar, B, G and C are dropped with a beep
  LongIndex,  // B, G k, C and the completion in a run: both
};

// How a move ended.
struct MoveOutcome {
  bool stopped = false;  // by the stop key, before its end
};

class Motion : public console::MoveKeys, public console::InputWatch {
 public:
  // `board`: the simulated board behind the device, or none.
  Motion(console::Console& console, PortDevice& device, SimulatedBoard* board = nullptr);
  ~Motion() override;
  Motion(const Motion&) = delete;
  Motion& operator=(const Motion&) = delete;

  // The machine a move is made on, at every entry of positioning: the step
  // mode, the delay and the ramp, the lash (brought to bear on the approach
  // side when its side is unknown) and the board's other lines.
  void configure(const MachineConfig& config, const DriveScale& scale, const MachineSettings& settings);

  // The workpiece's steps since the program started, counter-clockwise
  // positive, in the mode of the moves: the one position every screen reads.
  // Exact at every step, also inside a move and after a move cut short.
  long position() const;
  std::int32_t stepsPerTurn() const { return stepsPerTurn_; }
  long lashSteps() const { return gears_.lashSteps(); }
  Direction approach() const { return approach_; }

  // Turns the workpiece `steps` (signed, counter-clockwise positive),
  // finishing from `approach` with the lash taken up; the clamp released
  // first when it holds.
  MoveOutcome moveBy(long steps, Direction approach, MoveKind kind, AfterMove after = AfterMove::Hold,
                     const StepDrawing& drawing = {});
  // The same to a position (as position() counts it).
  MoveOutcome moveTo(long target, Direction approach, MoveKind kind, AfterMove after = AfterMove::Hold,
                     const StepDrawing& drawing = {}) {
    return moveBy(target - position(), approach, kind, after, drawing);
  }
  // A run's index: release the clamp, settle, move, engage, settle, the
  // done pulse. A move cut short engages nor pulses nothing.
  MoveOutcome index(long steps, Direction approach, MoveKind kind, AfterMove after, const StepDrawing& drawing = {});
  // The lash taken up towards `approach`: the motor turns, the workpiece does not.
  void takeUp(Direction approach, AfterMove after = AfterMove::Hold);
  // A run starts on its first point: the lash is taken up in the run's
  // sense, no command of the index input from before counts, and the clamp
  // holds the workpiece.
  void beginRun(Direction sense);
  // A run is left, whatever way: the clamp lets go at once and nothing else
  // is waited for (the settle is, before the next step). No check point: no
  // trap fires in it.
  void endRun();

  // The motor alone, `count` steps at `timingSeconds` in `mode` (the
  // calibration's test revolution): the workpiece's position is not kept.
  // `afterStep` is told the number of each step (from 1) as it stands.
  void turnMotor(Direction direction, StepMode mode, float timingSeconds, long count,
                 const std::function<void(long)>& afterStep = {});

  // Turns at a step every `seconds` until `keepTurning` says no or the stop
  // key; ramped up and down. Returns the steps made. `showEvery`, when set,
  // is called with the steps made up to ten times a second.
  long rotate(Direction direction, float seconds, const std::function<bool()>& keepTurning,
              const std::function<void(long)>& showEvery);

  // The reference search: off the sensor (backing off a little when it
  // starts on it), then slowly onto it in the approach sense (never more
  // than a turn and a quarter), past it and back both ways so that its
  // width and the edge seen from each side are known, and onto it again in
  // the approach sense: the reference is that edge. Says how it ended.
  enum class Search {
    Found,
    Stopped,   // the stop key
    NeverOn,   // the sensor never became active where the search looked for it
    NeverOff,  // it stayed active for longer than the search allows (a tenth
               // of a turn backing off it, a turn going past it)
  };
  Search findReference();

  // The backlash measurement: the gears preloaded against `measuring` by
  // `preload` steps and back, then single motor steps against it; at its end
  // the workpiece is brought back where it stood before, approached from the
  // approach side when the lash is known.
  void startBacklashMeasurement(Direction measuring, long preload);
  void backlashMeasurementStep();
  // `lash`: the steps measured, none when the measurement was left.
  void endBacklashMeasurement(std::optional<long> lash);

  // Every line low.
  void idle();
  // Every output low and the board idle: the way out of the program.
  void allOutputsOff() { port_.allOutputsOff(); }

  // Whether the last long move was ended by the stop key.
  bool lastMoveStopped() const { return lastStopped_; }

  BoardLines& lines() { return lines_; }
  const BoardLines& lines() const { return lines_; }
  bool simulated() const { return port_.simulated(); }
  // Whether a firmware makes the moves (the sensor is then read at the
  // stops and by the search, not at every step).
  bool firmwareMoves() const { return firmware_ != nullptr; }
  PortDevice& device() { return port_.device(); }

  // console::MoveKeys: Esc stops a long move, the run's keys are dropped
  // during an index.
  bool takeDuringMove(const std::string& key) override;
  // console::InputWatch: the index input at every check point; an overrun
  // during a run's index stops it.
  void sample() override;
  double nextSampleDue() const override { return lines_.nextSampleDue(); }

 private:
  // One stretch of motor steps in one sense; the first `lashFirst` turn
  // the gears over and leave the workpiece where it is.
  struct Stretch {
    Direction direction;
    long steps;
    long lashFirst;
    long lashBefore;  // the lash left to take before it (more than its steps when it is all lash)
  };
  static std::vector<Stretch> stretches(BacklashTakeUp before, const std::vector<MotorMove>& moves);
  // A take-up's plan (preload, takeUp) towards `d`, as stretches.
  std::vector<Stretch> planned(std::vector<MotorMove> (BacklashTakeUp::*plan)(Direction), Direction d);
  // Makes the stretches as one move, ramped, each step counted into the
  // position as it is made; the stop key ends it with the ramp down.
  MoveOutcome run(const std::vector<Stretch>& plan, MoveKind kind, AfterMove after, const StepDrawing& drawing);
  void settleClamp();
  // After a move ending on the sensor's reference: the sensor proves it.
  void confirmReference(AfterMove after);
  // Single slow steps in `d` until `done` or `most` workpiece steps, the
  // lash left taken first, each judged by the sensor's check. Returns the
  // workpiece steps made.
  long creep(Direction d, long most, const std::function<bool()>& done);
  // How far a check looks on for an edge it missed: a tenth of a turn.
  long lookFurther() const;
  // The delay of the steps that look for the sensor (the search, a check's
  // creep): twice the configured one, never under the shortest.
  float searchTiming() const;
  void engageClamp();
  void waitSeconds(double seconds);

  // The same moves made by a firmware (FirmwareMoves.cpp): each stretch
  // queued whole, the position read back from its reports.
  MoveOutcome runOnFirmware(const std::vector<Stretch>& plan, MoveKind kind, AfterMove after,
                            const StepDrawing& drawing);
  // Waits for what is queued to run out, reading the firmware a few dozen
  // times a second; `eachRead` after every read. The stop key stops it
  // while `stoppable` says so, and a trap or a failure stops it before it
  // leaves. True when it was stopped.
  bool awaitFirmware(const std::function<void()>& eachRead = {}, bool stoppable = true);
  // One stretch on the firmware from the position (see Stretch); stopped,
  // the take-up it was in is finished. True when it was stopped.
  bool firmwareStretch(Direction d, long steps, long lashFirst, long lashBefore, double stepsPerSecond,
                       const StepDrawing& drawing);
  long creepOnFirmware(Direction d, long most);
  void backToProbe(long motor, Direction d);
  void turnMotorOnFirmware(Direction direction, StepMode mode, float timingSeconds, long count,
                           const std::function<void(long)>& afterStep);
  long rotateOnFirmware(Direction direction, float seconds, const std::function<bool()>& keepTurning,
                        const std::function<void(long)>& showEvery);
  // One sense of the reference search: the lash first after a reversal,
  // then on until the sensor reads `on` or `limit` workpiece steps. The
  // motor's count where it changed; none when it never did or the stop key
  // ended it.
  std::optional<long> searchByStep(Direction d, long limit, bool on);
  std::optional<long> searchOnFirmware(Direction d, long limit, bool on);
  // The slow rate of a search on a firmware: its own stop down the ramp
  // within a step of where the sensor changed.
  double firmwareSearchRate() const;
  double accelerationOfRamp() const;
  Ramp ramp() const { return {rampStartSeconds_, rampSteps_}; }

  console::Console& console_;
  StepperPort port_;
  FirmwareAxis* firmware_;  // the board's firmware that makes the moves, or none
  BoardLines lines_;
  BacklashTakeUp gears_;
  StepMode mode_ = StepMode::Full;
  float timingSeconds_ = 0;
  float rampStartSeconds_ = 0;
  long rampSteps_ = 0;
  std::int32_t stepsPerTurn_ = 0;
  Direction approach_ = Direction::CounterClockwise;

  // The position: whole stretches folded in, and the stretch in hand read
  // from the port's count.
  long position_ = 0;
  struct Under {
    bool active = false;
    Direction direction = Direction::CounterClockwise;
    long lashFirst = 0;
    long lashBefore = 0;
    long portStart = 0;
  } under_;
  // A stretch of single steps in `d` from here, the lash left taken first.
  Under stretchFrom(Direction d) const;
  long stretchSteps() const;
  void foldStretch() noexcept;
  // Folds the stretch in hand into the position however its move is left
  // (an exception: a trap, lost steps).
  struct FoldOnExit {
    Motion& motion;
    ~FoldOnExit() { motion.foldStretch(); }
  };

  // The count where the reference search found the sensor.
  std::optional<long> referencePosition_;

  // The clamp: engaged, and until when a release settles.
  bool clampEngaged_ = false;
  double clampSettlesAt_ = -1;

  // The keys of the move in hand.
  MoveKind kind_ = MoveKind::Short;
  bool stopAsked_ = false;
  bool lastStopped_ = false;

  // The backlash measurement's start: the motor's count and the workpiece's
  // steps the preload made.
  long measurementStart_ = 0;
  long measurementPreload_ = 0;
  Direction measuring_ = Direction::Clockwise;
};

}  // namespace talverno
