// SPDX-License-Identifier: GPL-2.0-or-later
#include "motion/BoardLines.hpp"

#include <cmath>
#include <cstdlib>

#include "console/Failure.hpp"

namespace talverno {

namespace {

constexpr double kTriggerStableSeconds = 0.020;
// A real port's index input is polled this often while nothing else wakes
// the program; the simulated board's lines change only with the key script.
constexpr double kTriggerPollSeconds = 0.010;

}  // namespace

void BoardLines::configure(const MachineSettings& settings, std::int32_t stepsPerTurn, Direction approach,
                           long lashSteps, bool halfSteps) {
  settings_ = settings;
  if (stepsPerTurn != stepsPerTurn_) searchFailed_ = false;  // another machine's search
  stepsPerTurn_ = stepsPerTurn;
  sensor_ = settings.indexInput.empty() ? std::nullopt : parseSignalLine(settings.indexInput);
  trigger_ = settings.triggerInput.empty() ? std::nullopt : parseSignalLine(settings.triggerInput);
  done_ = settings.doneOutput.empty() ? std::nullopt : parseSignalLine(settings.doneOutput);
  clamp_ = settings.clampOutput.empty() ? std::nullopt : parseSignalLine(settings.clampOutput);
  // The tolerance as set, rounded up to steps, or two steps (a sensor's
  // edge comes a step or so apart from one pass to the next). The lash is
  // the check's own business: the search measures it.
  const long set = static_cast<long>(std::ceil(settings.indexToleranceDegrees * stepsPerTurn / 360.0 - 1e-9));
  check_.configure(stepsPerTurn, set > 0 ? set : 2, approach, lashSteps);
  // A width saved by an earlier search: with the lash taken up, the first
  // crossing takes the reference. Without take-up the lash is unknown
  // until a search.
  const long width = std::lround(settings.indexWidthDegrees * stepsPerTurn / 360.0);
  check_.setKnownWidth(lashSteps > 0 ? width : 0);
  lastMotor_ = port_.position();
  if (sensor_ && port_.simulatedBoard())
    port_.simulatedBoard()->modelReferenceSensor(*sensor_, halfSteps ? stepsPerTurn : 2L * stepsPerTurn,
                                                 settings.indexActiveHigh);
  // An output the port cannot drive is said once, here, and then not
  // driven (a firmware's board has no data lines; its outputs are its own).
  // The others are set to their idle level.
  for (auto* out : {&done_, &clamp_}) {
    if (!*out) continue;
    const bool data = (*out)->kind == SignalLine::Kind::Data;
    if (data ? !port_.firmware() : port_.device().setOutput(**out, false)) continue;
    const std::string name = (*out)->name;
    out->reset();
    throw console::RuntimeFailure(name +
                                  " is not an output of this port: name another line in the configuration's .ini file");
  }
  triggerStable_.reset();
  triggerCandidate_.reset();
  forgetTrigger();
  // Sampled at every check point from now on: a line that is no input is
  // said once, here, and then not watched.
  if (trigger_ && !port_.device().inputLevel(*trigger_)) {
    const std::string name = trigger_->name;
    trigger_.reset();
    throw console::RuntimeFailure(name +
                                  " is not an input of this port: name another line in the configuration's .ini file");
  }
}

std::optional<bool> BoardLines::level(const SignalLine& line) {
  const auto v = port_.device().inputLevel(line);
  if (!v)
    throw console::RuntimeFailure(line.name +
                                  " is not an input of this port: name another line in the configuration's .ini file");
  std::string& last = lastLevels_[sensor_ && line == *sensor_ ? 0 : 1];
  const std::string now = *v ? "1" : "0";
  if (last != now) console_.log("input " + line.name + " " + now);
  last = now;
  return v;
}

bool BoardLines::sensorActive() { return sensor_ && *level(*sensor_) == settings_.indexActiveHigh; }

void BoardLines::setReference(const ReferenceCheck::Search& seen) {
  check_.setFromSearch(seen, port_.position());
  lastMotor_ = port_.position();
}

void BoardLines::found(const ReferenceCheck::Finding& f) {
  mismatch_ = {f.off};
  // Nothing more is checked against a reference that is lost, until the
  // user takes the sensor's place as the reference again.
  lost_ = check_;
  check_.forget();
  console_.beep();
  throw console::LostSteps{};
}

bool BoardLines::acceptSensor() {
  if (!mismatch_.seenAt) return false;
  check_ = lost_;
  check_.acceptOff(*mismatch_.seenAt);
  return true;
}

void BoardLines::afterStep() {
  if (trigger_) sampleTrigger();
  if (!sensor_ || stepsPerTurn_ <= 0) return;
  const long motor = port_.position();
  if (motor == lastMotor_) return;
  const Direction d = motor > lastMotor_ ? Direction::CounterClockwise : Direction::Clockwise;
  lastMotor_ = motor;
  if (searching_) return;  // the search reads the sensor itself and sets the model at its end
  // Read only where it is judged or may take the reference; the model of
  // the gears follows every step.
  const bool active = (check_.known() || check_.watchesForFirstEdge()) && sensorActive();
  if (const auto f = check_.step(motor, d, active)) found(*f);
}

void BoardLines::judgeProbe(std::optional<long> edge, Direction d, bool active) {
  holding_ = false;
  if (sensor_ && stepsPerTurn_ > 0 && !searching_) {
    check_.seen(!active);
    const long until = edge ? *edge : port_.position();
    while (lastMotor_ != until) {
      lastMotor_ += d == Direction::CounterClockwise ? 1 : -1;
      const bool now = edge && lastMotor_ == *edge ? active : !active;
      if (const auto f = check_.step(lastMotor_, d, (check_.known() || check_.watchesForFirstEdge()) && now)) found(*f);
    }
  }
  followFirmware();
}

void BoardLines::followFirmware() {
  if (holding_) return;
  const long motor = port_.position();
  if (!sensor_ || stepsPerTurn_ <= 0 || searching_) {
    lastMotor_ = motor;
    return;
  }
  const Direction d = motor > lastMotor_ ? Direction::CounterClockwise : Direction::Clockwise;
  while (lastMotor_ != motor) {
    lastMotor_ += d == Direction::CounterClockwise ? 1 : -1;
    check_.follow(lastMotor_, d);
  }
}

void BoardLines::moveEnded(bool lookOn) {
  if (!sensor_ || !check_.known()) return;
  if (const auto f = check_.moveEnded(sensorActive(), lookOn)) found(*f);
}

void BoardLines::settleTrigger(double now) {
  // A new level counts once it has held for 20 ms; a shorter glitch does not.
  if (*triggerStable_ == *triggerCandidate_ || now - triggerSince_ < kTriggerStableSeconds) return;
  triggerStable_ = triggerCandidate_;
  if (!*triggerStable_) return;
  if (triggerEdges_ > 0)
    triggerOverrun_ = true;
  else
    ++triggerEdges_;
}

void BoardLines::sampleTrigger() {
  if (!trigger_) return;
  const bool active = *level(*trigger_) == settings_.triggerActiveHigh;
  const double now = console_.now();
  if (!triggerStable_) {
    triggerStable_ = triggerCandidate_ = active;  // the level found at the start: no edge
    triggerSince_ = now;
    return;
  }
  if (*triggerCandidate_ != active) {
    settleTrigger(now);  // the level seen last held until now
    triggerCandidate_ = active;
    triggerSince_ = now;
  }
  settleTrigger(now);
}

double BoardLines::nextSampleDue() const {
  if (!trigger_) return console::kNoDeadline;
  if (triggerStable_ && triggerCandidate_ && *triggerStable_ != *triggerCandidate_)
    return triggerSince_ + kTriggerStableSeconds;
  return port_.simulated() ? console::kNoDeadline : console_.now() + kTriggerPollSeconds;
}

bool BoardLines::takeTrigger() {
  sampleTrigger();
  if (triggerEdges_ == 0) return false;
  --triggerEdges_;
  return true;
}

void BoardLines::setOutput(const std::optional<SignalLine>& line, bool active) {
  if (!line) return;
  if (line->kind == SignalLine::Kind::Data)
    port_.setDataOutput(line->number, active);
  else if (!port_.device().setOutput(*line, active))
    throw console::RuntimeFailure(line->name +
                                  " is not an output of this port: name another line in the configuration's .ini file");
}

void BoardLines::releaseClampAtOnce() {
  if (!clamp_) return;
  if (clamp_->kind == SignalLine::Kind::Data)
    port_.setDataOutputAtOnce(clamp_->number, false);
  else if (!port_.device().setOutput(*clamp_, false))
    throw console::RuntimeFailure(clamp_->name +
                                  " is not an output of this port: name another line in the configuration's .ini file");
}

}  // namespace talverno
