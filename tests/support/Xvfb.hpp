// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A private X server for a test: Xvfb on a display number of its own choice,
// stopped with the object.
#include <sys/types.h>

#include <string>

namespace talverno::testing {

class Xvfb {
 public:
  Xvfb();
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
  // Whether the server answers (xdpyinfo).
  bool ready() const;
  const std::string& display() const { return display_; }

 private:
  std::string display_;
  pid_t pid_ = -1;
};

}  // namespace talverno::testing
