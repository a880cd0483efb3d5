// SPDX-License-Identifier: GPL-2.0-or-later
// The motion's moves on a board whose firmware makes the steps: each
// stretch of a plan queued whole at its rate, the firmware ramping by the
// machine's acceleration, and the position, the sensor and the index input
// read back from its reports. The stop key and the traps stop the firmware
// down its ramp; the position is read back before anyone is told.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "motion/Motion.hpp"
#include "motion/MoveScope.hpp"

namespace talverno {

using namespace motion_detail;

namespace {

// The firmware is read this often while it moves.
constexpr double kReadSeconds = 0.025;
// The acceleration when no ramp is set: a step or two from rest to the
// shortest delay.
constexpr double kNoRampAcceleration = 100000;

}  // namespace

double Motion::accelerationOfRamp() const {
  const Ramp r = ramp();
  const float timing = std::max(timingSeconds_, kShortestTimingSeconds);
  if (!r.on(timing)) return kNoRampAcceleration;
  const double v0 = 1.0 / r.startSeconds, v1 = 1.0 / timing;
  return std::max(1.0, (v1 * v1 - v0 * v0) / (2.0 * static_cast<double>(r.steps)));
}

double Motion::firmwareSearchRate() const {
  // Stopped by the probe, the firmware comes down its ramp: at this rate
  // within half a step of where the sensor changed.
  return std::min(1.0 / searchTiming(), std::sqrt(accelerationOfRamp()));
}

bool Motion::awaitFirmware(const std::function<void()>& eachRead, bool stoppable) {
  try {
    while (true) {
      const long before = port_.position();
      const bool running = firmware_->busy();
      if (port_.position() != before) console_.markMotion();
      lines_.followFirmware();
      if (eachRead) eachRead();
      if (!running) return false;
      if (stopAsked_ && stoppable) {
        firmware_->stop();
        lines_.followFirmware();
        return true;
      }
      console_.waitUntil(console_.now() + kReadSeconds);
    }
  } catch (...) {
    // A trap or a failure leaves the move: the motor stops first, where the
    // firmware then says it is.
    firmware_->stop();
    lines_.followFirmware();
    throw;
  }
}

bool Motion::firmwareStretch(Direction d, long steps, long lashFirst, long lashBefore, double stepsPerSecond,
                             const StepDrawing& drawing) {
  const long start = port_.position();
  under_ = {true, d, lashFirst, lashBefore, start};
  bool stopped = stopAsked_;
  if (!stopped) {
    firmware_->moveTo(start + sign(d) * steps, stepsPerSecond, mode_);
    stopped = awaitFirmware([&] {
      if (drawing.beforeClockLow) drawing.beforeClockLow();
    });
  }
  // Stopped inside its take-up, the take-up is finished (the workpiece does
  // not move in it) so that the gears' side is known.
  if (stopped && std::labs(port_.position() - start) < lashFirst) {
    firmware_->moveTo(start + sign(d) * lashFirst, stepsPerSecond, mode_);
    awaitFirmware({}, false);
  }
  foldStretch();
  return stopped;
}

MoveOutcome Motion::runOnFirmware(const std::vector<Stretch>& plan, MoveKind kind, AfterMove after,
                                  const StepDrawing& drawing) {
  (void)after;  // the firmware holds the motor after every move
  settleClamp();
  const StepperPort::Move move(port_);
  const MoveScope scope(console_, kind_, stopAsked_, kind);
  if (indexing(kind) && lines_.triggerOverrun()) stopAsked_ = true;
  const FoldOnExit fold{*this};
  const double rate = 1.0 / std::max(timingSeconds_, kShortestTimingSeconds);
  MoveOutcome outcome;
  lines_.moveStarted();
  for (const Stretch& s : plan)
    if ((outcome.stopped = firmwareStretch(s.direction, s.steps, s.lashFirst, s.lashBefore, rate, drawing))) break;
  lastStopped_ = outcome.stopped;
  lines_.moveEnded();
  return outcome;
}

long Motion::creepOnFirmware(Direction d, long most) {
  // On a firmware the creep looks for the sensor coming on (its one use
  // there: a reference not seen where the count says), by the probe.
  const long start = port_.position();
  const long first = gears_.lashBefore(d);
  std::optional<long> probed;
  {
    settleClamp();
    const StepperPort::Move move(port_);
    under_ = stretchFrom(d);
    const FoldOnExit fold{*this};
    const double slow = firmwareSearchRate();
    if (first > 0) {
      firmware_->moveTo(start + sign(d) * first, slow, mode_);
      awaitFirmware({}, false);
    }
    if (!lines_.sensorActive()) {
      // Every step of it judged against the model, as a host's creep is.
      const BoardLines::HoldFollowing hold(lines_);
      firmware_->probeTo(port_.position() + sign(d) * most, slow, mode_, true);
      awaitFirmware({}, false);
      probed = firmware_->probedAt();
      lines_.judgeProbe(probed, d, true);
    }
  }
  if (probed) backToProbe(*probed, d);
  return std::max(0L, std::labs(port_.position() - start) - first);
}

void Motion::backToProbe(long motor, Direction d) {
  // The firmware stops a few steps past where its probe input changed (the
  // steps it had already planned): back there, coming from `d` again.
  if (motor != port_.position()) moveBy(motor - port_.position(), d, MoveKind::Short);
}

void Motion::turnMotorOnFirmware(Direction direction, StepMode mode, float timingSeconds, long count,
                                 const std::function<void(long)>& afterStep) {
  settleClamp();
  const StepperPort::Move move(port_);
  const long start = port_.position();
  under_ = stretchFrom(direction);
  const FoldOnExit fold{*this};
  firmware_->moveTo(start + sign(direction) * count, 1.0 / std::max(timingSeconds, kShortestTimingSeconds), mode);
  long told = 0;
  awaitFirmware(
      [&] {
        const long made = std::labs(port_.position() - start);
        while (afterStep && told < made) afterStep(++told);
      },
      false);
}

long Motion::rotateOnFirmware(Direction direction, float seconds, const std::function<bool()>& keepTurning,
                              const std::function<void(long)>& showEvery) {
  settleClamp();
  const StepperPort::Move move(port_);
  const long start = port_.position();
  under_ = stretchFrom(direction);
  const FoldOnExit fold{*this};
  // Queued a stretch or two ahead, each two seconds or a turn long: the
  // firmware runs them as one, and a key stops it down its ramp.
  const double rate = 1.0 / std::max(seconds, kShortestTimingSeconds);
  const long chunk = std::max<long>(stepsPerTurn_, std::lround(2 * rate));
  long queued = 0;
  auto queueMore = [&] {
    queued += chunk;
    firmware_->moveTo(start + sign(direction) * queued, rate, mode_);
  };
  queueMore();
  queueMore();
  auto made = [&] { return std::labs(port_.position() - start); };
  try {
    while (true) {
      firmware_->busy();
      console_.markMotion();
      if (showEvery) showEvery(made());
      if (!keepTurning()) break;
      if (queued - made() < chunk) queueMore();
      console_.waitUntil(console_.now() + kReadSeconds);
    }
  } catch (...) {
    firmware_->stop();
    throw;
  }
  firmware_->stop();
  return made();
}

std::optional<long> Motion::searchOnFirmware(Direction d, long limit, bool on) {
  const double slow = firmwareSearchRate();
  const long start = port_.position();
  under_ = stretchFrom(d);
  const long first = under_.lashFirst;
  if (first > 0 && !stopAsked_) {
    firmware_->moveTo(start + sign(d) * first, slow, mode_);
    awaitFirmware();
  }
  // The probe reports where the sensor changed, and the firmware stops a
  // few planned steps past it.
  std::optional<long> at;
  if (!stopAsked_ && lines_.sensorActive() != on) {
    firmware_->probeTo(port_.position() + sign(d) * limit, slow, mode_, on);
    awaitFirmware();
    at = firmware_->probedAt();
  } else if (!stopAsked_) {
    at = port_.position();
  }
  foldStretch();
  if (stopAsked_) return std::nullopt;
  // Where the sensor changed, as the host's search stands.
  if (at) backToProbe(*at, d);
  if (lines_.sensorActive() != on) return std::nullopt;
  return at;
}

}  // namespace talverno
