// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The console: the screen model, the type-ahead buffer, the traps, the time
// and the check points. It knows its front end and clock only through the
// small interfaces below.
#include <algorithm>
#include <deque>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "console/DrawingView.hpp"
#include "console/Frame.hpp"
#include "console/KeyTrap.hpp"
#include "console/RecentWorst.hpp"
#include "console/TextScreen.hpp"

namespace talverno::console {

class Console;

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since the program started.
  virtual double now() const = 0;
  // Called once per check point (the virtual clock advances a quantum).
  virtual void tick() {}
  // Sleeps until the time given (seconds since the start), or returns at
  // once when it has passed. A real sleep may end late; the caller measures.
  virtual void sleepUntil(double t) = 0;
};

// Told when the outermost motor move begins and ends: the platform runs the
// moving thread at a real-time priority for the move, where it may.
class MovePriority {
 public:
  virtual ~MovePriority() = default;
  virtual void moveBegins() = 0;
  virtual void moveEnds() = 0;
};

class EventLog {
 public:
  virtual ~EventLog() = default;
  virtual void record(double seconds, std::string_view event) = 0;
  // A motor move begins and ends (the outermost): a log may hold the lines
  // of a move and write them at its end, so that its steps wait for no
  // system call.
  virtual void moveBegins() {}
  virtual void moveEnds() {}
};

// Takes a key that arrives while a motor move runs, before the type-ahead
// buffer does: the move's owner stops on it or drops it.
class MoveKeys {
 public:
  virtual ~MoveKeys() = default;
  // True when the key was taken (it does not reach the buffer).
  virtual bool takeDuringMove(const std::string& key) = 0;
};

// Input lines watched at every check point (the index input of a run):
// their owner samples them and says when a sample is next due.
class InputWatch {
 public:
  virtual ~InputWatch() = default;
  virtual void sample() = 0;
  // Console seconds of the next sample that may change what was seen (a
  // level that becomes stable then, a line polled); infinity for none.
  virtual double nextSampleDue() const = 0;
};

enum class IdleKind {
  Busy,  // a motor wait or a timed pause inside work: only timed input arrives
  Key,   // the program waits for a key with an empty type-ahead buffer
};

class FrontEnd {
 public:
  virtual ~FrontEnd() = default;
  // Delivers pending input with Console::feedKey and presents the model when
  // due. Never blocks.
  virtual void pump(Console& console) = 0;
  // Sleeps until input arrives or the deadline (console seconds; infinity for
  // none) passes. May end the program with ProgramEnd.
  virtual void idle(Console& console, double deadline, IdleKind kind) = 0;
  virtual void beep() = 0;
  // Inside a motor wait with less time before the sleep than a front end's
  // slice (a fast move's half period): a small frame may be presented if it
  // ends before `until`; no input is read.
  virtual void shortSlot(Console& console, double until) {
    (void)console;
    (void)until;
  }
  // A move is about to make its first step: a large change of the picture
  // (a new screen) is presented now, so that the move's own frames are small.
  virtual void beforeMove(Console& console) { (void)console; }
};

enum class TrapMode {
  Fire,   // a pending trap fires here
  Defer,  // inside a line entry: pending traps wait for its end
};

inline constexpr double kNoDeadline = std::numeric_limits<double>::infinity();

// Inside a motor wait a front end presents only if the present ends, by the
// recent worst of its cost and this margin, before the time it must return.
// And ten times a second at most: the picture of a move needs no more.
inline constexpr double kMotionFrameSeconds = 0.1;
inline constexpr double kPresentMargin = 0.0005;
inline bool presentFits(double now, double until, const RecentWorst& presentCost) {
  return now + presentCost.value() + kPresentMargin <= until;
}
// A motion frame due: whether its present fits. One skipped as too dear
// eases the estimate, so that one outlier (a loaded machine, a whole
// redraw) does not keep every later move without its picture: the next
// present tried measures the cost again.
inline constexpr double kSkippedFrameEase = 0.8;
inline bool motionFrameFits(double now, double until, RecentWorst& presentCost) {
  if (presentFits(now, until, presentCost)) return true;
  presentCost.ease(kSkippedFrameEase);
  return false;
}

// A small present in a fast move's short slot: its recent worst and a
// tenth of a millisecond must end before the slot does (a slot is well under
// a millisecond: the margin of the longer waits would leave none).
inline constexpr double kShortSlotMargin = 0.0001;
inline bool shortSlotFits(double now, double until, RecentWorst& presentCost) {
  if (now + presentCost.value() + kShortSlotMargin <= until) return true;
  presentCost.easePastOutlier();
  return false;
}

// The part of a motor wait of `wait` seconds that is spun rather than slept,
// from how late sleeps end here: the worst recent lateness and 50 us, at most
// a quarter of the wait (a real-time thread that spun longer would be
// throttled) and 400 us; a long wait keeps at least 2% of itself, up to
// 300 us, for the rare late wake-up that the recent ones do not show.
inline double spinMargin(const RecentWorst& sleepLateness, double wait) {
  return std::clamp(sleepLateness.value() + 50e-6, std::min(300e-6, 0.02 * wait), std::min(400e-6, 0.25 * wait));
}

class Console {
 public:
  Console(Clock& clock, FrontEnd& frontEnd, EventLog* log);
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  Frame frame;
  TextScreen text{frame, [this](std::string_view d) { log("display " + std::string(d)); }};
  DrawingView drawing{frame, text};
  KeyTrap traps;

  double now() const { return clock_.now(); }

  // A key from the front end: an enabled trap is held for the next check
  // point, every other key goes to the type-ahead buffer.
  void feedKey(const std::string& key);
  bool hasKey() const { return !buffer_.empty(); }
  std::string takeKey();

  // A check point: pumps the front end, serves the timer and, in Fire mode,
  // throws TrapFired for a pending trap.
  void checkPoint(TrapMode mode = TrapMode::Fire);
  // The motor's wait to a deadline. While it is far the front end serves
  // input and drawing (idle with kind Busy, to return by the time it is
  // given); then the clock sleeps to a margin before the deadline, and only
  // that margin is spun, without check points (see console::spinMargin).
  void waitUntil(double deadline);
  double spinMargin(double wait) const { return console::spinMargin(sleepLateness_, wait); }
  // A front end given less than this before the sleep is not called.
  static constexpr double kServeSlice = 0.002;
  // ... and returns this much before the sleep: its input poll counts in
  // whole milliseconds.
  static constexpr double kServeGuard = 0.001;
  // A shorter wait still gives it a slot for a small frame, returning this
  // much before the sleep.
  static constexpr double kShortSlot = 0.0004;
  static constexpr double kShortGuard = 0.00005;
  // Waits until a key is in the buffer (true) or the deadline passes (false).
  bool waitForKey(double deadline, TrapMode mode = TrapMode::Fire);
  // The same, ending too (false) when the watched input has something for
  // `ready`: no key and no time limit still leave the front end idle.
  bool waitForKeyOrInput(const std::function<bool()>& ready);

  void beep();
  void log(std::string_view event);
  // The motor is moving: a port byte was written within the last 50 ms.
  // Front ends then present only where a wait leaves time for it.
  void markMotion() { lastMotion_ = clock_.now(); }
  bool inMotion() const { return clock_.now() - lastMotion_ < 0.05; }
  void fireTrapNow(TrapKey key);
  // A motor move is under way (moves nest): at its check points only the
  // traps that act inside a move fire (see actsInsideMove).
  void beginMove() {
    if (moveDepth_ == 0) frontEnd_.beforeMove(*this);
    markMotion();  // from its start: no other present delays the move's first write
    if (moveDepth_++ == 0) {
      if (movePriority_) movePriority_->moveBegins();
      if (log_) log_->moveBegins();
    }
  }
  void endMove() {
    if (--moveDepth_ == 0) {
      if (log_) log_->moveEnds();
      if (movePriority_) movePriority_->moveEnds();
    }
  }
  void setMovePriority(MovePriority* priority) { movePriority_ = priority; }
  // Who sees the keys that arrive during a move (none: they are buffered).
  void setMoveKeys(MoveKeys* keys) { moveKeys_ = keys; }
  // Who samples the watched input lines at every check point (none: nobody).
  void setInputWatch(InputWatch* watch) { inputWatch_ = watch; }
  // Whether the present move is a run's index, which F2 cuts short (see
  // actsInsideMove).
  void setRunIndexInMove(bool runIndex) { runIndexInMove_ = runIndex; }
  bool moving() const { return moveDepth_ > 0; }

 private:
  Clock& clock_;
  FrontEnd& frontEnd_;
  EventLog* log_;
  std::deque<std::string> buffer_;
  double lastMotion_ = -1;
  int moveDepth_ = 0;
  MovePriority* movePriority_ = nullptr;
  MoveKeys* moveKeys_ = nullptr;
  InputWatch* inputWatch_ = nullptr;
  bool runIndexInMove_ = false;
  // How late sleeps end here: from 100 us, between 0 and 1 ms, an outlier
  // forgotten by half in about 3,500 sleeps.
  RecentWorst sleepLateness_{100e-6, 0, 1e-3, 0.9998};
};

}  // namespace talverno::console
