// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board's other lines as the machine settings name them: the reference
// sensor that catches lost steps, the input that indexes like the space
// bar, the done pulse and the clamp. Sampled after every step of every move
// and while the runs wait for a key; the outputs are sequenced by the move.
#include <cstdint>
#include <optional>
#include <string>

#include "config/MachineSettings.hpp"
#include "config/SignalLine.hpp"
#include "console/Console.hpp"
#include "drive/StepperPort.hpp"
#include "motion/ReferenceCheck.hpp"

namespace talverno {

// Lost steps found inside a move are thrown as console::LostSteps: the
// motor stops there and the flow loop shows why.
class BoardLines {
 public:
  BoardLines(console::Console& console, StepperPort& port) : console_(console), port_(port) {}

  // The lines of the settings, for a turn of `stepsPerTurn` steps, the
  // approach sense and the lash taken up (each positioning entry). The
  // simulated board models its sensor from them.
  void configure(const MachineSettings& settings, std::int32_t stepsPerTurn, Direction approach, long lashSteps,
                 bool halfSteps);

  // The reference sensor.
  bool hasSensor() const { return sensor_.has_value(); }
  bool sensorActive();
  bool referenceKnown() const { return check_.known(); }
  // The search found the sensor (see ReferenceCheck::Search), the motor now
  // on its edge in the approach sense: from now on every pass and stop is
  // checked.
  void setReference(const ReferenceCheck::Search& seen);
  void forgetReference() { check_.forget(); }
  // Whether the last search for the reference failed (not stopped by the
  // user), until one is found: the job record says so.
  void searchFailed(bool failed) { searchFailed_ = failed; }
  bool lastSearchFailed() const { return searchFailed_ && !check_.known(); }
  // While the search runs the reference is unknown and nothing is judged.
  class Search {
   public:
    explicit Search(BoardLines& lines) : lines_(lines) {
      lines_.check_.forget();
      lines_.searching_ = true;
    }
    ~Search() { lines_.searching_ = false; }
    Search(const Search&) = delete;
    Search& operator=(const Search&) = delete;

   private:
    BoardLines& lines_;
  };
  // Steps of tolerance either side of an edge, the sensor's width and the
  // lash the search found, in steps.
  long toleranceSteps() const { return check_.toleranceSteps(); }
  long widthSteps() const { return check_.widthSteps(); }
  long checkLashSteps() const { return check_.lashSteps(); }
  bool atReference() const { return check_.atReference(); }
  long stepsFromReference() const { return check_.stepsFromReference(); }
  bool enteredThisMove() const { return check_.enteredThisMove(); }
  Direction entryDirection() const { return check_.entryDirection(); }
  // Checks found right so far: a point reached before the move of the last
  // one stood where the count says.
  long checksPassed() const { return check_.judged(); }
  struct Mismatch {
    // Steps between where the sensor's edge was expected and where it was
    // seen, from the same direction; none: not seen where it had to be.
    std::optional<long> seenAt;
  };
  const Mismatch& mismatch() const { return mismatch_; }
  // After lost steps: the sensor's place is the reference again, the steps
  // it found lost taken into the check. False when it was not seen.
  bool acceptSensor();

  // An edge passed without being seen, in the sense it was expected from.
  std::optional<Direction> missPending() const { return check_.pendingDirection(); }
  // A move begins; one ends (its stop judged).
  void moveStarted() { check_.moveStarted(); }
  // `lookOn`: the mover looks further on for an edge still pending after
  // this (see ReferenceCheck::moveEnded) and calls this again.
  void moveEnded(bool lookOn = false);
  // The sensor was not found where the check said it must be.
  [[noreturn]] void notSeen() { found({std::nullopt}); }

  // After each step: the sensor's check, the trigger's sample.
  void afterStep();
  // After a firmware's report: the check's model follows the steps it
  // made, one by one, judging none (the stop is judged at the move's end).
  void followFirmware();
  // A firmware's probe move in `d` that began where the sensor read
  // `!active` and ended past where it read `active`, at the motor's count
  // `edge` (none: it never did): every step to the edge judged as a step of
  // the host's would have seen it, the rest followed. While held
  // the reports of the move are not followed (HoldFollowing), so that this
  // can judge them.
  void judgeProbe(std::optional<long> edge, Direction d, bool active);
  class HoldFollowing {
   public:
    explicit HoldFollowing(BoardLines& lines) : lines_(lines) { lines_.holding_ = true; }
    ~HoldFollowing() {
      if (!lines_.holding_) return;  // judged
      lines_.holding_ = false;
      lines_.followFirmware();
    }
    HoldFollowing(const HoldFollowing&) = delete;
    HoldFollowing& operator=(const HoldFollowing&) = delete;

   private:
    BoardLines& lines_;
  };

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
  bool sensorActiveHigh() const { return settings_.indexActiveHigh; }
  double donePulseSeconds() const { return settings_.donePulseSeconds; }
  double clampSettleSeconds() const { return settings_.clampSettleSeconds; }
  void setDone(bool active) { setOutput(done_, active); }
  void setClamp(bool active) { setOutput(clamp_, active); }
  // The clamp let go without a check point: nothing fires, no time passes.
  void releaseClampAtOnce();

 private:
  std::optional<bool> level(const SignalLine& line);  // read, and logged when it changed
  void setOutput(const std::optional<SignalLine>& line, bool active);
  [[noreturn]] void found(const ReferenceCheck::Finding& f);

  console::Console& console_;
  StepperPort& port_;
  MachineSettings settings_;
  std::optional<SignalLine> sensor_, trigger_, done_, clamp_;
  std::int32_t stepsPerTurn_ = 0;
  ReferenceCheck check_;
  ReferenceCheck lost_;  // the check as it stood when steps were found lost
  long lastMotor_ = 0;
  bool searching_ = false;
  bool searchFailed_ = false;
  bool holding_ = false;
  Mismatch mismatch_;
  void settleTrigger(double now);
  std::optional<bool> triggerStable_, triggerCandidate_;
  double triggerSince_ = 0;
  int triggerEdges_ = 0;  // 0 or 1: a second one is the overrun
  bool triggerOverrun_ = false;
  std::string lastLevels_[2];  // the last logged level of the sensor and the trigger: "", "0", "1"
};

}  // namespace talverno
