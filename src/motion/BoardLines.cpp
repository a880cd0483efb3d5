// SPDX-License-Identifier: GPL-2.0-or-later
#include "motion/BoardLines.hpp"

#include <cmath>
#include <cstdlib>

#include "console/Failure.hpp"
#include "drive/DriveScale.hpp"

namespace talverno {

namespace {

constexpr double kTriggerStableSeconds = 0.020;
// A real port's index input is polled this often while nothing else wakes
// the program; the simulated board's lines change only with the key script.
constexpr double kTriggerPollSeconds = 0.010;

}  // namespace

void BoardLines::configure(const MachineSettings& settings, std::int32_t stepsPerTurn, long lashSteps, bool halfSteps) {
  settings_ = settings;
  stepsPerTurn_ = stepsPerTurn;
  sensor_ = settings.indexInput.empty() ? std::nullopt : parseSignalLine(settings.indexInput);
  trigger_ = settings.triggerInput.empty() ? std::nullopt : parseSignalLine(settings.triggerInput);
  done_ = settings.doneOutput.empty() ? std::nullopt : parseSignalLine(settings.doneOutput);
  clamp_ = settings.clampOutput.empty() ? std::nullopt : parseSignalLine(settings.clampOutput);
  // The tolerance set, rounded up to steps, or two steps (a sensor's edge
  // comes a step or so apart from each side); and the lash.
  const long set = static_cast<long>(std::ceil(settings.indexToleranceDegrees * stepsPerTurn / 360.0 - 1e-9));
  tolerance_ = (set > 0 ? set : 2) + lashSteps;
  lash_ = lashSteps;
  if (sensor_) port_.device().modelReferenceSensor(*sensor_, halfSteps ? stepsPerTurn : 2L * stepsPerTurn, settings.indexActiveHigh);
  triggerStable_.reset();
  triggerCandidate_.reset();
  forgetTrigger();
  // Sampled at every check point from now on: a line that is no input is
  // said once, here, and then not watched.
  if (trigger_ && !port_.device().inputLevel(*trigger_)) {
    const std::string name = trigger_->name;
    trigger_.reset();
    throw console::RuntimeFailure(name + " is not an input of this port: name another line in the configuration's .ini file");
  }
}

std::optional<bool> BoardLines::level(const SignalLine& line) {
  const auto v = port_.device().inputLevel(line);
  if (!v) throw console::RuntimeFailure(line.name + " is not an input of this port: name another line in the configuration's .ini file");
  std::string& last = lastLevels_[sensor_ && line == *sensor_ ? 0 : 1];
  const std::string now = *v ? "1" : "0";
  if (last != now) console_.log("input " + line.name + " " + now);
  last = now;
  return v;
}

bool BoardLines::sensorActive() { return sensor_ && *level(*sensor_) == settings_.indexActiveHigh; }

void BoardLines::setReference(long portPosition) {
  reference_ = portPosition;
  inWindow_ = true;
  seenInWindow_ = true;
  passedReference_ = true;
  wasActive_ = sensorActive();
}

void BoardLines::found(const Mismatch& m) {
  mismatch_ = m;
  reference_.reset();  // nothing more is checked against a reference that is lost
  console_.beep();
  throw LostSteps();
}

void BoardLines::afterStep() {
  if (trigger_) sampleTrigger();
  if (!sensor_ || !reference_ || stepsPerTurn_ <= 0) return;
  long d = withinTurn(port_.position() - *reference_, stepsPerTurn_);
  if (d > stepsPerTurn_ / 2) d -= stepsPerTurn_;
  const bool active = sensorActive();
  const bool becameActive = active && !wasActive_;
  wasActive_ = active;
  const bool inWindow = std::labs(d) <= tolerance_;
  // Becoming active where the workpiece is not at its reference.
  if (becameActive && !inWindow) found({d, port_.position()});
  // On the reference itself the sensor is active: it was found there. With
  // lash the table may stand the lash away, and only the pass is judged.
  if (d == 0 && lash_ == 0 && !active) found({std::nullopt, port_.position()});
  if (inWindow) {
    if (!inWindow_) seenInWindow_ = passedReference_ = false;
    inWindow_ = true;
    seenInWindow_ = seenInWindow_ || active;
    passedReference_ = passedReference_ || d == 0;  // steps come one at a time: a pass stands on it
    return;
  }
  // Through the reference without the sensor (a move that only came near
  // it and turned back proves nothing).
  if (inWindow_ && passedReference_ && !seenInWindow_) found({std::nullopt, port_.position()});
  inWindow_ = false;
}

void BoardLines::settleTrigger(double now) {
  // A new level counts once it has held for 20 ms; a shorter glitch does not.
  if (*triggerStable_ == *triggerCandidate_ || now - triggerSince_ < kTriggerStableSeconds) return;
  triggerStable_ = triggerCandidate_;
  if (!*triggerStable_) return;
  if (triggerEdges_ > 0) triggerOverrun_ = true;
  else ++triggerEdges_;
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
  if (line->kind == SignalLine::Kind::Data) port_.setDataOutput(line->number, active);
  else if (!port_.device().setOutput(*line, active))
    throw console::RuntimeFailure(line->name + " is not an output of this port: name another line in the configuration's .ini file");
}

void BoardLines::releaseClampAtOnce() {
  if (!clamp_) return;
  if (clamp_->kind == SignalLine::Kind::Data) port_.setDataOutputAtOnce(clamp_->number, false);
  else if (!port_.device().setOutput(*clamp_, false))
    throw console::RuntimeFailure(clamp_->name + " is not an output of this port: name another line in the configuration's .ini file");
}

}  // namespace talverno
