// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/Xvfb.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace talverno::testing {

// The server picks a free display number itself and writes it to a pipe
// when it is ready (-displayfd), so that runs side by side never meet.
Xvfb::Xvfb() {
  int ready[2];
  if (pipe(ready) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(ready[0]);
    // Its notes on the displays it passes over are no test's business.
    const int quiet = open("/dev/null", O_WRONLY);
    if (quiet >= 0) dup2(quiet, 2);
    const std::string fd = std::to_string(ready[1]);
    execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  close(ready[1]);
  std::string number;
  char c = 0;
  while (::read(ready[0], &c, 1) == 1 && c != '\n') number += c;
  close(ready[0]);
  if (!number.empty()) display_ = ":" + number;
}

Xvfb::~Xvfb() {
  if (pid_ > 0) kill(pid_, SIGTERM);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

bool Xvfb::ready() const {
  return !display_.empty() && std::system(("xdpyinfo -display " + display_ + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace talverno::testing
