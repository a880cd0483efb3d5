// SPDX-License-Identifier: GPL-2.0-or-later
#include "motion/Motion.hpp"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "console/Key.hpp"
#include "motion/MoveScope.hpp"

namespace talverno {

using namespace motion_detail;

Motion::Motion(console::Console& console, PortDevice& device, SimulatedBoard* board)
    : console_(console), port_(console, device, board), firmware_(port_.firmware()), lines_(console, port_) {
  port_.setStepObserver([this] { lines_.afterStep(); });
  console_.setMoveKeys(this);
  console_.setInputWatch(this);
}

Motion::~Motion() {
  console_.setMoveKeys(nullptr);
  console_.setInputWatch(nullptr);
}

void Motion::sample() {
  lines_.sampleTrigger();
  if (lines_.triggerOverrun() && indexing(kind_)) stopAsked_ = true;
}

void Motion::configure(const MachineConfig& config, const DriveScale& scale, const MachineSettings& settings) {
  mode_ = scale.stepMode;
  timingSeconds_ = config.timingSeconds;
  rampStartSeconds_ = static_cast<float>(settings.rampStartSeconds);
  rampSteps_ = settings.rampSteps;
  stepsPerTurn_ = scale.stepsPerTurn;
  approach_ = settings.approach == ApproachSide::Clockwise ? Direction::Clockwise : Direction::CounterClockwise;
  // The gears are brought to bear on the approach side before the zero is
  // taken, never assumed to.
  gears_.setLash(talverno::lashSteps(settings.backlashDegrees, scale.stepsPerTurn));
  if (firmware_) {
    firmware_->setAcceleration(accelerationOfRamp());
    firmware_->setSensorActiveHigh(settings.indexActiveHigh);
  }
  if (!gears_.known()) run(planned(&BacklashTakeUp::preload, approach_), MoveKind::Short, AfterMove::Hold, {});
  lines_.configure(settings, scale.stepsPerTurn, approach_, gears_.lashSteps(), config.stepMode == StepMode::Half);
}

long Motion::stretchSteps() const {
  if (!under_.active) return 0;
  const long made = std::labs(port_.position() - under_.portStart);
  return sign(under_.direction) * std::max(0L, made - under_.lashFirst);
}

long Motion::position() const { return position_ + stretchSteps(); }

void Motion::foldStretch() noexcept {
  if (!under_.active) return;
  const long made = std::labs(port_.position() - under_.portStart);
  position_ += stretchSteps();
  // A stretch cut inside its take-up leaves the gears between their sides,
  // by the steps of it made.
  gears_.setBetween(under_.direction, gears_.lashSteps() - under_.lashBefore + std::min(made, under_.lashBefore));
  under_.active = false;
}

std::vector<Motion::Stretch> Motion::stretches(BacklashTakeUp before, const std::vector<MotorMove>& moves) {
  // The lash each stretch turns first follows from where the gears stood
  // before it (the take-up's plan has already moved its side on).
  std::vector<Stretch> out;
  const long lash = before.lashSteps();
  for (const MotorMove& m : moves) {
    const long rest = before.lashBefore(m.direction);
    out.push_back({m.direction, m.steps, std::min(rest, m.steps), rest});
    before.setBetween(m.direction, lash - rest + m.steps);
  }
  return out;
}

std::vector<Motion::Stretch> Motion::planned(std::vector<MotorMove> (BacklashTakeUp::*plan)(Direction), Direction d) {
  const BacklashTakeUp before = gears_;
  const std::vector<MotorMove> moves = (gears_.*plan)(d);
  return stretches(before, moves);
}

Motion::Under Motion::stretchFrom(Direction d) const {
  const long rest = gears_.lashBefore(d);
  return {true, d, rest, rest, port_.position()};
}

bool Motion::takeDuringMove(const std::string& key) {
  if (stoppable(kind_) && key == console::keys::kEsc) {
    stopAsked_ = true;
    return true;
  }
  if (indexing(kind_) &&
      (key == " " || console::isLetter(key, 'B') || console::isLetter(key, 'G') || console::isLetter(key, 'C'))) {
    console_.beep();  // not an order for later: the table is moving
    return true;
  }
  return false;
}

void Motion::waitSeconds(double seconds) {
  if (!firmware_) {
    console_.waitUntil(console_.now() + seconds);
    return;
  }
  // On the firmware's clock, after what is queued before it.
  firmware_->dwell(seconds);
  awaitFirmware();
}

void Motion::settleClamp() {
  if (clampEngaged_) {
    lines_.setClamp(false);
    clampEngaged_ = false;
    clampSettlesAt_ = console_.now() + lines_.clampSettleSeconds();
  }
  if (clampSettlesAt_ >= 0) {
    const double until = clampSettlesAt_;
    clampSettlesAt_ = -1;
    // A firmware dwells what is left of the settle before the move's first
    // step, queued behind the release.
    if (firmware_)
      firmware_->dwell(until - console_.now());
    else
      console_.waitUntil(until);
  }
}

void Motion::engageClamp() {
  if (!lines_.hasClamp()) return;
  // Known engaged before the write, whose check point may leave by a trap:
  // the next move then lets it go before its first step.
  clampEngaged_ = true;
  lines_.setClamp(true);
  waitSeconds(lines_.clampSettleSeconds());
}

void Motion::beginRun(Direction sense) {
  takeUp(sense);
  lines_.forgetTrigger();
  engageClamp();
}

void Motion::endRun() {
  if (!clampEngaged_) return;
  // Taken as let go before the write: a write that fails is said once.
  clampEngaged_ = false;
  clampSettlesAt_ = console_.now() + lines_.clampSettleSeconds();
  lines_.releaseClampAtOnce();
}

void Motion::idle() { port_.idle(); }

MoveOutcome Motion::run(const std::vector<Stretch>& plan, MoveKind kind, AfterMove after, const StepDrawing& drawing) {
  if (plan.empty()) {
    if (after == AfterMove::Idle) port_.idle();
    return {};
  }
  if (firmware_) return runOnFirmware(plan, kind, after, drawing);
  settleClamp();  // no step is ever made against the clamp
  const StepperPort::Move move(port_);
  const MoveScope scope(console_, kind_, stopAsked_, kind);
  if (indexing(kind) && lines_.triggerOverrun()) stopAsked_ = true;  // the mill ran ahead in the settle
  const FoldOnExit fold{*this};
  const Ramp r = ramp();
  MoveOutcome outcome;
  lines_.moveStarted();
  for (const Stretch& s : plan) {
    under_ = {true, s.direction, s.lashFirst, s.lashBefore, port_.position()};
    for (long k = 0; k < s.steps; ++k) {
      if (stopAsked_) {
        // Down the curve it came up by, and the take-up finished (the
        // workpiece does not move in it) so that the gears' side is known.
        const long down = std::min(r.on(timingSeconds_) ? std::min(k, r.steps) : 0L, s.steps - k);
        for (long x = down - 1; x >= 0; --x)
          port_.step(s.direction, mode_, r.delay(x, kEndless, timingSeconds_), drawing);
        while (std::labs(port_.position() - under_.portStart) < s.lashFirst)
          port_.step(s.direction, mode_, timingSeconds_);
        outcome.stopped = true;
        break;
      }
      port_.step(s.direction, mode_, r.delay(k, s.steps, timingSeconds_), drawing);
    }
    foldStretch();
    if (outcome.stopped) break;
  }
  port_.finishSteps(after);
  lastStopped_ = outcome.stopped;
  // An edge the move passed without seeing it: on in its sense, slowly and
  // a little, until it is seen, so that the steps lost are counted. A stop
  // the check finds inside the sensor with it off is looked on from the
  // same way, and judged again.
  const auto lookOn = [&] {
    if (const auto d = lines_.missPending()) creep(*d, lookFurther(), [&] { return !lines_.missPending(); });
  };
  lookOn();
  lines_.moveEnded(true);
  if (lines_.missPending()) {
    lookOn();
    lines_.moveEnded();
  }
  return outcome;
}

MoveOutcome Motion::moveBy(long steps, Direction approach, MoveKind kind, AfterMove after, const StepDrawing& drawing) {
  const Direction direction = steps >= 0 ? Direction::CounterClockwise : Direction::Clockwise;
  const BacklashTakeUp before = gears_;
  const std::vector<MotorMove> moves = gears_.plan(direction, std::labs(steps), approach);
  const MoveOutcome outcome = run(stretches(before, moves), kind, after, drawing);
  if (!outcome.stopped && kind != MoveKind::Short) confirmReference(after);
  return outcome;
}

long Motion::creep(Direction d, long most, const std::function<bool()>& done) {
  if (firmware_) return creepOnFirmware(d, most);
  const float slow = searchTiming();
  settleClamp();
  const StepperPort::Move move(port_);
  under_ = stretchFrom(d);
  const long first = under_.lashFirst;
  const FoldOnExit fold{*this};
  long k = 0;
  // Stopped as soon as it is done, inside the take-up too (a lash smaller
  // than the one assumed).
  for (; k < first + most && !done(); ++k) port_.step(d, mode_, slow);
  return std::max(0L, k - first);
}

float Motion::searchTiming() const { return 2 * std::max(timingSeconds_, kShortestTimingSeconds); }

long Motion::lookFurther() const { return stepsPerTurn_ / 10 + lines_.toleranceSteps(); }

void Motion::confirmReference(AfterMove after) {
  // A move that ends on the reference proves it: the sensor must have come
  // on in it and be on now. Otherwise the check makes sure, every step of
  // it judged: out of the sensor against the approach, clear of the
  // tolerance, back onto its edge, and on in the sense the count came onto
  // it until the sensor is seen (a tenth of a turn at most).
  if (!lines_.hasSensor()) return;
  // The count of the reference follows the check's: taken when the check
  // takes its reference (the search, a saved width's first crossing, the
  // sensor's place after lost steps), dropped when it loses it.
  if (!lines_.referenceKnown())
    referencePosition_.reset();
  else if (!referencePosition_)
    referencePosition_ = position() - lines_.stepsFromReference();
  // The move meant to end there (its count on the reference) and the table
  // is there (the check's model, which knows the lash).
  if (!referencePosition_ || !lines_.atReference() || withinTurn(position() - *referencePosition_, stepsPerTurn_) != 0)
    return;
  if (lines_.sensorActive() && lines_.enteredThisMove()) return;
  const Direction sense = approach_;
  if (lines_.sensorActive()) {
    const long out = lines_.toleranceSteps() + 1 + std::max(0L, lines_.checkLashSteps() - gears_.lashSteps());
    BacklashTakeUp before = gears_;
    run(stretches(before, gears_.plan(opposite(sense), out, sense)), MoveKind::Short, AfterMove::Hold, {});
    before = gears_;
    run(stretches(before, gears_.plan(sense, out, sense)), MoveKind::Short, after, {});
    if (lines_.sensorActive()) return;
  }
  // Not on: the table is behind in the sense the count came onto the
  // sensor, so the sensor is further that way.
  const Direction on = lines_.entryDirection();
  const long past = creep(on, lookFurther(), [&] { return lines_.sensorActive(); });
  if (!lines_.sensorActive()) {
    port_.finishSteps(after);
    lines_.notSeen();
  }
  // Seen within the tolerance: back to where the count says the reference
  // is, so that the count stays the board's.
  if (past > 0) {
    const BacklashTakeUp before = gears_;
    run(stretches(before, gears_.plan(opposite(on), past, sense)), MoveKind::Short, after, {});
  } else {
    port_.finishSteps(after);
  }
}

MoveOutcome Motion::index(long steps, Direction approach, MoveKind kind, AfterMove after, const StepDrawing& drawing) {
  settleClamp();
  const MoveOutcome outcome = moveBy(steps, approach, kind, after, drawing);
  if (outcome.stopped) return outcome;  // between two points: no clamp, no cut
  if (firmware_) {
    // The engage, its settle and the done pulse queued whole, on the
    // firmware's clock.
    if (lines_.hasClamp()) {
      clampEngaged_ = true;
      lines_.setClamp(true);
      firmware_->dwell(lines_.clampSettleSeconds());
    }
    if (lines_.hasDone()) {
      lines_.setDone(true);
      firmware_->dwell(lines_.donePulseSeconds());
      lines_.setDone(false);
    }
    awaitFirmware({}, false);
    return outcome;
  }
  engageClamp();
  if (lines_.hasDone()) {
    lines_.setDone(true);  // the mill may cut
    waitSeconds(lines_.donePulseSeconds());
    lines_.setDone(false);
  }
  return outcome;
}

void Motion::takeUp(Direction approach, AfterMove after) {
  run(planned(&BacklashTakeUp::takeUp, approach), MoveKind::Short, after, {});
}

void Motion::turnMotor(Direction direction, StepMode mode, float timingSeconds, long count,
                       const std::function<void(long)>& afterStep) {
  if (mode != mode_) lines_.forgetReference();  // steps of another size: the check's model no longer holds
  if (firmware_) return turnMotorOnFirmware(direction, mode, timingSeconds, count, afterStep);
  settleClamp();
  const StepperPort::Move move(port_);
  under_ = stretchFrom(direction);
  const FoldOnExit fold{*this};
  long made = 0;
  StepDrawing drawing;
  if (afterStep) drawing.afterClockHigh = [&] { afterStep(++made); };
  for (long i = 0; i < count; ++i) port_.step(direction, mode, timingSeconds, drawing);
  port_.finishSteps(AfterMove::Idle);
}

long Motion::rotate(Direction direction, float seconds, const std::function<bool()>& keepTurning,
                    const std::function<void(long)>& showEvery) {
  takeUp(direction);
  if (firmware_) return rotateOnFirmware(direction, seconds, keepTurning, showEvery);
  settleClamp();
  const StepperPort::Move move(port_);
  // Any key stops it (the screen's keepTurning), Esc among them.
  under_ = stretchFrom(direction);  // none left after the take-up
  const FoldOnExit fold{*this};
  const Ramp r = ramp();
  long steps = 0;
  while (true) {
    // A slow rate is a short step and a wait that a key ends: the stop
    // never waits for a long step to run out.
    const float delay = r.delay(steps, kEndless, seconds);
    const float pulse = std::min(delay, kLongestStepSeconds);
    const double begun = console_.now();  // the step's rising edge: the previous one has run out
    port_.step(direction, mode_, pulse);
    ++steps;
    if (delay > pulse) console_.waitForKey(begun + delay);
    if (showEvery) showEvery(steps);
    if (!keepTurning()) break;
  }
  // The stop ramps down by the curve it came up by.
  for (long x = std::min(r.on(seconds) ? r.steps : 0, steps) - 1; x >= 0; --x, ++steps)
    port_.step(direction, mode_, r.delay(x, kEndless, seconds));
  port_.finishSteps(AfterMove::Idle);
  return steps;
}

Motion::Search Motion::findReference() {
  const BoardLines::Search searching(lines_);
  const Direction sense = approach_;
  const long most = stepsPerTurn_ + stepsPerTurn_ / 4;
  settleClamp();
  const StepperPort::Move move(port_);
  const MoveScope scope(console_, kind_, stopAsked_, MoveKind::Long);
  const FoldOnExit fold{*this};
  const auto search = [&](Direction d, long limit, bool on) {
    return firmware_ ? searchOnFirmware(d, limit, on) : searchByStep(d, limit, on);
  };
  // How a search that did not come to the reference ended: the sensor it
  // looked for not changing to `on`.
  const auto failed = [&](bool on) {
    port_.finishSteps(AfterMove::Idle);
    lastStopped_ = stopAsked_;
    const Search result = stopAsked_ ? Search::Stopped : on ? Search::NeverOn : Search::NeverOff;
    lines_.searchFailed(result != Search::Stopped);
    return result;
  };
  // Started on the mark: back off it against the approach, by a little.
  if (lines_.sensorActive() && !search(opposite(sense), std::max(1L, static_cast<long>(stepsPerTurn_) / 10), false))
    return failed(false);
  // Onto the sensor in the approach sense and on past its far edge; back
  // onto it the other way and out past its near edge; onto it again in the
  // approach sense, where the reference is. Its width and both edges are
  // then known.
  ReferenceCheck::Search seen;
  const auto onApproach = search(sense, most, true);
  if (!onApproach) return failed(true);
  const auto offBeyond = search(sense, stepsPerTurn_, false);
  if (!offBeyond) return failed(false);
  const auto onComingBack = search(opposite(sense), stepsPerTurn_, true);
  if (!onComingBack) return failed(true);
  if (!search(opposite(sense), stepsPerTurn_, false)) return failed(false);
  if (!search(sense, stepsPerTurn_, true)) return failed(true);
  port_.finishSteps(AfterMove::Idle);
  lastStopped_ = stopAsked_;
  seen.onApproach = *onApproach;
  seen.offBeyond = *offBeyond;
  seen.onComingBack = *onComingBack;
  lines_.setReference(seen);
  lines_.searchFailed(false);
  referencePosition_ = position();
  return Search::Found;
}

std::optional<long> Motion::searchByStep(Direction d, long limit, bool on) {
  const float slow = searchTiming();
  under_ = stretchFrom(d);
  // The sensor is read at every step, the take-up's too: a lash smaller
  // than the one assumed brings the edge inside it, and it is not skipped.
  const long first = under_.lashFirst;
  long k = 0;
  while (!stopAsked_ && k - first < limit && lines_.sensorActive() != on) {
    port_.step(d, mode_, slow);
    ++k;
  }
  foldStretch();
  if (stopAsked_ || lines_.sensorActive() != on) return std::nullopt;
  return port_.position();
}

void Motion::startBacklashMeasurement(Direction measuring, long preload) {
  measuring_ = measuring;
  measurementPreload_ = preload;
  measurementStart_ = position();
  run({{measuring, preload, 0, 0}, {opposite(measuring), 2 * preload, 0, 0}}, MoveKind::Short, AfterMove::Hold, {});
  gears_.setBearing(opposite(measuring));
}

void Motion::backlashMeasurementStep() {
  // One motor step against the gears: the workpiece's position is taken
  // back at the measurement's end.
  run({{measuring_, 1, 1, 1}}, MoveKind::Short, AfterMove::Hold, {});
}

void Motion::endBacklashMeasurement(std::optional<long> lash) {
  if (!lash) {
    // Part of the lash may be taken up: the gears' side and the workpiece's
    // place are uncertain by up to the lash, until positioning takes its
    // zero again on entry (after a preload).
    gears_.forget();
    position_ = measurementStart_;
    port_.idle();
    return;
  }
  // The preload left the workpiece `preload` steps towards the approach,
  // and the last measuring step took one back, the gears now bearing on
  // the measuring side: back by the rest, approached from the approach side
  // with the lash just measured.
  gears_.setBearing(measuring_);
  gears_.setLash(*lash);
  const long back = measurementPreload_ - 1;
  position_ = measurementStart_ + back * sign(opposite(measuring_));
  moveBy(back * sign(measuring_), opposite(measuring_), MoveKind::Short, AfterMove::Idle);
}

}  // namespace talverno
