// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Console.hpp"

#include <algorithm>

#include "console/Key.hpp"

namespace talverno::console {

// Runs the program's waits around one check point, which advances the clock, lets the front end
// deliver keys, samples watched inputs and fires pending traps. A fired trap leaves as an
// exception, so callers of a wait must be ready to unwind. The clock, front end and log are not
// owned and must outlive the console; the log may be null.
Console::Console(Clock& clock, FrontEnd& frontEnd, EventLog* log) : clock_(clock), frontEnd_(frontEnd), log_(log) {}

void Console::log(std::string_view event) {
  if (log_) log_->record(clock_.now(), event);
}

void Console::feedKey(const std::string& key) {
  log("key " + keyName(key));
  // Traps see the key before the move's owner and the buffer, so a trap key held here is never
  // also typed ahead.
  if (auto trap = trapKeyOf(key); trap && traps.press(*trap)) return;
  if (moving() && moveKeys_ && moveKeys_->takeDuringMove(key)) return;
  buffer_.push_back(key);
}

std::string Console::takeKey() {
  if (buffer_.empty()) return {};
  std::string key = buffer_.front();
  buffer_.pop_front();
  return key;
}

void Console::fireTrapNow(TrapKey key) {
  log("trap " + std::string(trapKeyName(key)));
  throw TrapFired{key};
}

void Console::checkPoint(TrapMode mode) {
  clock_.tick();
  // Pumping comes before the trap test, so a trap key delivered now can fire at this same check
  // point.
  frontEnd_.pump(*this);
  if (inputWatch_) inputWatch_->sample();
  if (mode == TrapMode::Fire)
    if (auto key = traps.takePending(moving(), runIndexInMove_)) fireTrapNow(*key);
}

void Console::waitUntil(double deadline) {
  // Fixed once from the whole wait: for 10 ms and a recent lateness of 100 us, 150 us is raised to
  // the 2% floor, 200 us.
  const double margin = spinMargin(deadline - clock_.now());
  while (true) {
    checkPoint();
    const double now = clock_.now();
    if (now >= deadline) return;
    const double wake = deadline - margin;
    if (now < wake) {
      if (wake - now > kServeSlice) {
        // After the front end returns, the loop takes a new check point and measures the time left
        // again.
        frontEnd_.idle(*this, wake - kServeGuard, IdleKind::Busy);
        continue;
      }
      if (wake - now > kShortSlot) frontEnd_.shortSlot(*this, wake - kShortGuard);
      // A frame that ran past the wake-up is no lateness of the sleep's.
      const bool slept = clock_.now() < wake;
      clock_.sleepUntil(wake);
      if (slept) sleepLateness_.add(std::max(0.0, clock_.now() - wake));
    }
    // The margin, spun without the front end: its input poll could outlast
    // it. Input and traps wait for the check point after the write.
    while (clock_.now() < deadline) clock_.tick();
    return;
  }
}

bool Console::waitForKey(double deadline, TrapMode mode) {
  while (true) {
    checkPoint(mode);
    // Tested before the deadline, so a key already buffered counts even when the time is up.
    if (!buffer_.empty()) return true;
    if (clock_.now() >= deadline) return false;
    frontEnd_.idle(*this, deadline, IdleKind::Key);
  }
}

bool Console::waitForKeyOrInput(const std::function<bool()>& ready) {
  while (true) {
    checkPoint();
    if (!buffer_.empty()) return true;
    if (ready()) return false;
    // The next sample's time bounds the idle, since a level can become stable without any key
    // arriving to wake the loop.
    frontEnd_.idle(*this, inputWatch_ ? inputWatch_->nextSampleDue() : kNoDeadline, IdleKind::Key);
  }
}

void Console::beep() {
  log("beep");
  frontEnd_.beep();
}

}  // namespace talverno::console
