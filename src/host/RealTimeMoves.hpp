// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Motor moves under SCHED_FIFO with the memory they touch locked for as long
// as they run, where the process may
// (root, CAP_SYS_NICE, or an RLIMIT_RTPRIO from /etc/security/limits.d);
// otherwise at normal priority, with advice for the end of the run.
#include <string>

#include "console/Console.hpp"

namespace talverno::platform {

class RealTimeMoves : public console::MovePriority {
 public:
  void moveBegins() override;
  void moveEnds() override;
  // Whether the last move ran under SCHED_FIFO.
  bool granted() const { return granted_; }
  // What to tell the user once the front end is gone: "" when real-time
  // scheduling was granted or never asked for.
  const std::string& advice() const { return advice_; }

 private:
  bool tried_ = false;
  bool granted_ = false;
  int priority_ = 0;
  std::string advice_;
};

// The real-time priority the moves ask for: 50, or less when the process's
// RLIMIT_RTPRIO allows less; 0 when it allows none (and it is not root).
int realTimePriorityAllowed();

}  // namespace talverno::platform
