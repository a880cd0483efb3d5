// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The headless front end: keys from a script, snapshots to files, and (by
// default) the virtual clock.
#include <deque>
#include <filesystem>
#include <functional>

#include "console/Console.hpp"
#include "console/VirtualClock.hpp"
#include "frontends/headless/KeyScript.hpp"
#include "host/Clocks.hpp"
#include "host/SignalWatch.hpp"

namespace talverno::platform {

class HeadlessFrontEnd : public console::FrontEnd {
 public:
  // virtualClock is null when the real clock runs.
  HeadlessFrontEnd(std::deque<ScriptItem> script, std::filesystem::path snapDir, console::VirtualClock* virtualClock);
  ~HeadlessFrontEnd() override;
  HeadlessFrontEnd(const HeadlessFrontEnd&) = delete;
  HeadlessFrontEnd& operator=(const HeadlessFrontEnd&) = delete;
  void pump(console::Console& console) override;
  void idle(console::Console& console, double deadline, console::IdleKind kind) override;
  void beep() override {}
  // Where the script's <input LINE LEVEL> items go (the simulated board).
  void setInputSink(std::function<void(const std::string& line, bool level)> sink) { inputSink_ = std::move(sink); }

 private:
  // Applies the inputs at the front of the script that are due.
  bool applyInputs(console::Console& console);  // true when a line was set
  std::function<void(const std::string&, bool)> inputSink_;
  double timeOfFront() const;  // when the front timed key is due
  void press(console::Console& console);
  void snap(console::Console& console, const std::string& name);

  std::deque<ScriptItem> script_;
  std::filesystem::path snapDir_;
  console::VirtualClock* virtual_;
  double lastPress_ = 0;
  // On the real clock a wait sleeps to its end; a signal wakes it through
  // this descriptor, written by the signal watch's thread.
  int wake_ = -1;
  void sleepUntil(console::Console& console, double t);
  SignalWatch signals_{"", nullptr, 2, [this] { wakeUp(); }};  // SIGTERM and friends end a run as in the terminal
  void wakeUp() const;
};

}  // namespace talverno::platform
