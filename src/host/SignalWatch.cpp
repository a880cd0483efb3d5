// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/SignalWatch.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

#include "console/ExitStatus.hpp"

namespace talverno::platform {

sigset_t SignalWatch::endingSignals() {
  sigset_t mask;
  sigemptyset(&mask);
  // Every signal whose default action ends the process and that comes from
  // outside it (not a fault of its own code, which cannot be blocked): the
  // ones a user or a service manager sends, timers', and the real-time ones.
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGPOLL,
                  SIGPWR, SIGSTKFLT, SIGXCPU})
    sigaddset(&mask, sig);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaddset(&mask, sig);
  return mask;
}

SignalWatch::SignalWatch(std::string restore, const termios* terminalModes, int terminal,
                         std::function<void()> onSignal)
    : restore_(std::move(restore)), terminal_(terminal), onSignal_(std::move(onSignal)) {
  if (terminalModes) {
    modes_ = *terminalModes;
    haveModes_ = true;
  }
  const sigset_t mask = endingSignals();
  pthread_sigmask(SIG_BLOCK, &mask, &oldMask_);
  signalFd_ = signalfd(-1, &mask, SFD_CLOEXEC);
  if (signalFd_ < 0 || pipe2(stopPipe_, O_CLOEXEC) != 0) {
    pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
    throw std::runtime_error("talverno: cannot watch for termination signals.");
  }
  thread_ = std::thread([this] { watch(); });
}

SignalWatch::~SignalWatch() {
  stopping_ = true;
  const char stop = 1;
  if (::write(stopPipe_[1], &stop, 1) != 1) {
    // The thread also stops by itself once a signal has been served.
  }
  thread_.join();
  close(signalFd_);
  close(stopPipe_[0]);
  close(stopPipe_[1]);
  pthread_sigmask(SIG_SETMASK, &oldMask_, nullptr);
}

void SignalWatch::watch() {
  pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  while (true) {
    if (poll(fds, 2, -1) < 0) continue;
    if (fds[1].revents) return;
    signalfd_siginfo info;
    if (read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    pending_ = static_cast<int>(info.ssi_signo);
    if (onSignal_) onSignal_();
    break;
  }
  // The program has a second to end by its normal way, which stops us.
  if (poll(&fds[1], 1, static_cast<int>(kGraceSeconds * 1000)) > 0 || stopping_) return;
  // Only async-signal-safe calls from here: the main thread is busy.
  if (!restore_.empty() && ::write(terminal_, restore_.data(), restore_.size()) < 0) {
    // Nothing more can be done for the terminal; the process ends anyway.
  }
  if (haveModes_) tcsetattr(terminal_, TCSANOW, &modes_);
  _exit(signalExitCode(pending_.load()));
}

}  // namespace talverno::platform
