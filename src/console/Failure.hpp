// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the flow loop alone catches: a run-time failure, a trap fired, lost
// steps, and the end of the program.
#include <stdexcept>
#include <string>

namespace talverno::console {

// A run-time failure (a file, an overflow, a division by zero, a malformed
// value): caught by the flow loop, which shows the error screen.
class RuntimeFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TrapKey { F1 = 0, F2 = 1, F5 = 2, F10 = 3 };
inline constexpr int kTrapKeyCount = 4;

// The reference sensor showed that steps were lost: the motor has stopped;
// the flow loop shows the lost-steps screen.
struct LostSteps {};

// An enabled trapped key fired at a check point: the flow loop runs its handler.
struct TrapFired {
  TrapKey key;
};

// The program ends with this status (the closing title is over, a key script
// ran out, or the window was closed), and a message for standard error
// when it ends on a fault of its surroundings. Only the flow loop catches it.
struct ProgramEnd {
  int status;
  std::string message = {};
};

}  // namespace talverno::console
