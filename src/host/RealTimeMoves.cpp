// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/RealTimeMoves.hpp"

#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace talverno::platform {

namespace {

constexpr int kPriority = 50;

// Sanitizer builds reserve terabytes of shadow memory, which cannot be locked.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kLockMemory = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kLockMemory = false;
#else
constexpr bool kLockMemory = true;
#endif
#else
constexpr bool kLockMemory = true;
#endif

// For as long as a move runs: the pages it has touched stay in memory (a
// page faulted in during the move is locked then), and none is added to
// the resident set only for being mapped. A refusal leaves the pages as
// they were.
void lockMemory() {
  if (kLockMemory) mlockall(MCL_CURRENT | MCL_ONFAULT);
}
void unlockMemory() {
  if (kLockMemory) munlockall();
}

}  // namespace

int realTimePriorityAllowed() {
  if (geteuid() == 0) return kPriority;
  rlimit limit{};
  if (getrlimit(RLIMIT_RTPRIO, &limit) != 0) return 0;
  if (limit.rlim_cur == RLIM_INFINITY) return kPriority;
  return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, kPriority));
}

void RealTimeMoves::moveBegins() {
  if (!tried_) {
    tried_ = true;
    const int allowed = realTimePriorityAllowed();
    priority_ = allowed > 0 ? allowed : kPriority;  // CAP_SYS_NICE allows it without a limit: asking tells
  }
  if (priority_ == 0) return;
  sched_param p{};
  p.sched_priority = priority_;
  const int refused = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p);
  granted_ = refused == 0;
  if (refused) {
    advice_ = std::string("talverno: the motor moves ran at normal priority (real-time scheduling was refused: ") +
              std::strerror(refused) +
              "), so a busy machine can make a step late. To allow it, add the lines '@lp - rtprio 50' and "
              "'@lp - memlock unlimited' to /etc/security/limits.d/talverno.conf and log in again (or give the "
              "program CAP_SYS_NICE); 'talverno --latency-test' shows this machine's timing.";
    priority_ = 0;  // asked once
    return;
  }
  lockMemory();
}

void RealTimeMoves::moveEnds() {
  if (!granted_) return;
  unlockMemory();
  const sched_param normal{};
  pthread_setschedparam(pthread_self(), SCHED_OTHER, &normal);
}

}  // namespace talverno::platform
