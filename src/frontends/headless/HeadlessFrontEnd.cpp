// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/headless/HeadlessFrontEnd.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>

#include "console/ExitStatus.hpp"
#include "console/Failure.hpp"
#include "frontends/headless/Snapshot.hpp"

namespace talverno::platform {

using console::IdleKind;
using Kind = ScriptItem::Kind;

HeadlessFrontEnd::HeadlessFrontEnd(std::deque<ScriptItem> script, std::filesystem::path snapDir,
                                   console::VirtualClock* clock)
    : script_(std::move(script)),
      snapDir_(std::move(snapDir)),
      virtual_(clock),
      wake_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

HeadlessFrontEnd::~HeadlessFrontEnd() {
  if (wake_ >= 0) close(wake_);
}

void HeadlessFrontEnd::wakeUp() const {
  const std::uint64_t one = 1;
  if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
    // A full counter already wakes the sleeper.
  }
}

void HeadlessFrontEnd::sleepUntil(console::Console& console, double t) {
  if (virtual_) {
    virtual_->jumpTo(t);
    return;
  }
  // Real time: one sleep to the deadline, or until a signal arrives (the
  // console's wait spins its own margin after it).
  const double remaining = t - console.now();
  if (remaining <= 0 || signals_.pending()) return;
  const double seconds = std::min(remaining, 3600.0);
  timespec timeout{static_cast<time_t>(seconds), static_cast<long>((seconds - std::floor(seconds)) * 1e9)};
  pollfd woken{wake_, POLLIN, 0};
  if (wake_ < 0) {
    nanosleep(&timeout, nullptr);
    return;
  }
  ppoll(&woken, 1, &timeout, nullptr);
}

double HeadlessFrontEnd::timeOfFront() const { return lastPress_ + *script_.front().waitSeconds; }

void HeadlessFrontEnd::press(console::Console& console) {
  lastPress_ = console.now();
  std::string key = script_.front().key;
  script_.pop_front();
  console.feedKey(key);
}

bool HeadlessFrontEnd::applyInputs(console::Console& console) {
  bool applied = false;
  while (!script_.empty() && script_.front().kind == Kind::Input &&
         (!script_.front().waitSeconds || console.now() >= timeOfFront())) {
    if (inputSink_) inputSink_(script_.front().key, script_.front().level);
    lastPress_ = console.now();
    script_.pop_front();
    applied = true;
  }
  return applied;
}

void HeadlessFrontEnd::snap(console::Console& console, const std::string& name) {
  try {
    writeSnapshot(snapDir_, name, console.frame);
  } catch (const std::exception& e) {
    // As a snapshot folder refused at the start: the script's user's to mend.
    throw console::ProgramEnd{
        exitCode(ExitStatus::Usage),
        std::string("talverno: ") + e.what() + ". Give --snap-dir a folder that is writable and has room."};
  }
  console.log("snap " + name);
}

void HeadlessFrontEnd::pump(console::Console& console) {
  if (const int sig = signals_.pending()) throw console::ProgramEnd{signalExitCode(sig)};
  applyInputs(console);
  // A timed key is pressed when its time comes, whatever the program does.
  if (!script_.empty() && script_.front().kind == Kind::Key && script_.front().waitSeconds &&
      console.now() >= timeOfFront())
    press(console);
}

void HeadlessFrontEnd::idle(console::Console& console, double deadline, IdleKind kind) {
  auto sleepTo = [&](double t) { sleepUntil(console, t); };
  // A line that changes is input arriving: the program samples it before
  // anything later in the script happens.
  if (applyInputs(console)) return;
  if (kind == IdleKind::Key && !console.hasKey()) {
    while (!script_.empty() && script_.front().kind == Kind::Snap) {
      snap(console, script_.front().snapName);
      script_.pop_front();
      if (applyInputs(console)) return;
    }
    if (script_.empty()) {
      if (std::isinf(deadline)) {
        snap(console, "end");
        throw console::ProgramEnd{exitCode(ExitStatus::ScriptRanOut)};
      }
      sleepTo(deadline);
      return;
    }
    if (!script_.front().waitSeconds) {
      press(console);
      return;
    }
  }
  if (!script_.empty() && script_.front().kind != Kind::Snap && script_.front().waitSeconds) {
    const double due = timeOfFront();
    if (due <= deadline) {
      sleepTo(due);
      if (console.now() >= due) {
        if (script_.front().kind == Kind::Input)
          applyInputs(console);
        else
          press(console);
      }
      return;
    }
  }
  if (std::isinf(deadline)) {
    // Only snapshots or untimed keys wait in the script, and the program is busy.
    sleepTo(console.now() + 0.001);
    return;
  }
  sleepTo(deadline);
}

}  // namespace talverno::platform
