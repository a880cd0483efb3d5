// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The exit statuses of the command line, as the manual page gives them.

namespace talverno {

enum class ExitStatus : int {
  Done = 0,            // after the closing title; a tool that did its job
  FirstRunFailed = 1,  // the first-run set-up could not make the work directory
  Usage = 2,           // a bad option, key script, snapshot folder or event log; nowhere to show the program
  ScriptRanOut = 3,    // a headless key script ran out while the program waited for a key
  PortUnusable = 4,    // a parallel port exists but cannot be used (or a setuid copy)
  InstanceBusy = 5,    // another TALVERNO holds the work directory or the port
  InternalError = 70,  // a fault of the program
};

constexpr int exitCode(ExitStatus status) { return static_cast<int>(status); }
// After signal N: 128 + N, as a shell reports it.
constexpr int signalExitCode(int signal) { return 128 + signal; }

}  // namespace talverno
