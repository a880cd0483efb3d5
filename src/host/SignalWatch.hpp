// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Termination signals for every front end. A thread of its own reads them,
// so that they are seen whatever the screen code is doing: the front end
// ends the program at its next check point (woken by `onSignal` where it
// sleeps on something else), and when none comes within a second (a long
// computation) the thread restores the terminal itself and ends the process.
#include <signal.h>
#include <termios.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace talverno::platform {

class SignalWatch {
 public:
  // Blocks the ending signals for the whole process (call it before other
  // threads start). SIGPIPE is among them: one sent by another process ends
  // the program as SIGTERM does, while the one a write to a closed pipe
  // raises stays with the writing thread, unread, and is dropped when the
  // signals are unblocked (its disposition is to be ignored, see main), so
  // that the write fails with EPIPE. `restore` is written to the terminal
  // and `terminalModes` set again on descriptor `terminal` before a forced end.
  // `onSignal`, when given, is called from the watching thread as a signal
  // arrives (it must be safe to call from another thread).
  SignalWatch(std::string restore, const termios* terminalModes, int terminal, std::function<void()> onSignal = {});
  ~SignalWatch();  // the signals unblocked again
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // The signal that arrived, 0 for none.
  int pending() const { return pending_.load(); }

  static constexpr double kGraceSeconds = 1.0;
  // The signals watched: every one whose default action would end the
  // program and that another process (or a timer) can send.
  static sigset_t endingSignals();

 private:
  void watch();

  std::string restore_;
  termios modes_{};
  bool haveModes_ = false;
  int terminal_;
  sigset_t oldMask_{};
  int signalFd_ = -1;
  int stopPipe_[2] = {-1, -1};
  std::atomic<int> pending_{0};
  std::atomic<bool> stopping_{false};
  std::function<void()> onSignal_;
  std::thread thread_;
};

}  // namespace talverno::platform
