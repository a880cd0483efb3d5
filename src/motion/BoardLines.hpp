// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board's other lines as the machine settings name them: the reference
// sensor that catches lost steps, the input that indexes like the space
// bar, the done pulse and the clamp. Sampled after every step of every move
// and while the runs wait for a key; the outputs are sequenced by the move.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "config/MachineSettings.hpp"
#include "config/SignalLine.hpp"
#include "console/Console.hpp"
#include "drive/StepperPort.hpp"

namespace talverno {

// Thrown from inside a move when the reference sensor disagrees with the
// position: the motor stops there and the flow loop shows why.
class LostSteps : public std::runtime_error {
 public:
  LostSteps() : std::runtime_error("steps were lost") {}
};

class BoardLines {
 public:
  BoardLines(console::Console& console, StepperPort& port) : console_(console), port_(port) {}

  // The lines of the settings, for a turn of `stepsPerTurn` steps and a lash
  // of `lashSteps` (each positioning entry). The simulated board models its
  // sensor from them.
  void configure(const MachineSettings& settings, std::int32_t stepsPerTurn, long lashSteps, bool halfSteps);

  // The reference sensor.
  bool hasSensor() const { return sensor_.has_value(); }
  bool sensorActive();
  bool referenceKnown() const { return reference_.has_value(); }
  // The reference is here (the port's step count): from now on every pass
  // is checked.
  void setReference(long portPosition);
  void forgetReference() { reference_.reset(); }
  // Steps of tolerance either side of the reference.
  long toleranceSteps() const { return tolerance_; }
  struct Mismatch {
    std::optional<long> seenAt;  // steps from the reference where the sensor was seen; none: not seen passing it
    long seenPortPosition = 0;   // the port's step count there
  };
  const Mismatch& mismatch() const { return mismatch_; }

  // After each step: the sensor's check, the trigger's sample.
  void afterStep();

  // The index input, sampled at every check point: an edge to its active
  // level, stable for 20 ms, is remembered until taken; a second edge while
  // one waits is an overrun (the mill ahead of the indexer), kept until
  // forgotten.
  bool hasTrigger() const { return trigger_.has_value(); }
  const std::string& triggerName() const { return settings_.triggerInput; }
  void sampleTrigger();
  bool triggerPending() const { return triggerEdges_ > 0; }
  bool triggerOverrun() const { return triggerOverrun_; }
  bool takeTrigger();
  // A run starts: no edge of before counts for it.
  void forgetTrigger() {
    triggerEdges_ = 0;
    triggerOverrun_ = false;
  }
  // When a sample of the index input may next change what was seen: a
  // level that becomes stable then, or a real port's next poll.
  double nextSampleDue() const;

  // The outputs, set at once (their waits are the move's, see Motion).
  bool hasDone() const { return done_.has_value(); }
  bool hasClamp() const { return clamp_.has_value(); }
  double donePulseSeconds() const { return settings_.donePulseSeconds; }
  double clampSettleSeconds() const { return settings_.clampSettleSeconds; }
  void setDone(bool active) { setOutput(done_, active); }
  void setClamp(bool active) { setOutput(clamp_, active); }
  // The clamp let go without a check point: nothing fires, no time passes.
  void releaseClampAtOnce();

 private:
  std::optional<bool> level(const SignalLine& line);  // read, and logged when it changed
  void setOutput(const std::optional<SignalLine>& line, bool active);
  void found(const Mismatch& m);

  console::Console& console_;
  StepperPort& port_;
  MachineSettings settings_;
  std::optional<SignalLine> sensor_, trigger_, done_, clamp_;
  std::int32_t stepsPerTurn_ = 0;
  long tolerance_ = 2;
  long lash_ = 0;
  std::optional<long> reference_;
  bool inWindow_ = false, seenInWindow_ = false, passedReference_ = false, wasActive_ = false;
  Mismatch mismatch_;
  void settleTrigger(double now);
  std::optional<bool> triggerStable_, triggerCandidate_;
  double triggerSince_ = 0;
  int triggerEdges_ = 0;  // 0 or 1: a second one is the overrun
  bool triggerOverrun_ = false;
  std::string lastLevels_[2];  // the last logged level of the sensor and the trigger: "", "0", "1"
};

}  // namespace talverno
