// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The command line, read the way GNU programs read theirs.
#include <optional>
#include <string>

#include "division/DivisionPlan.hpp"

namespace talverno {

struct Options {
  std::string frontend;  // "" = choose
  std::string port = "auto";
  std::string keys, snapDir = ".", log, clock = "virtual";
  bool clockGiven = false;
  DivisionMode divisions = DivisionMode::Whole;
  bool portTest = false;          // --port-test: check the board and end
  double latencyTestSeconds = 0;  // --latency-test[=SECONDS]: measure the timing and end; 0 = not asked
  bool listJobs = false;          // --jobs
  std::string jobSheet;           // --job-sheet=JOB
  bool jobLog = true;             // off with --no-job-log
  std::string language;           // --lang=it|en; "" = from the environment
};

// The options, or nothing when the program ends here: after --help or
// --version (status 0), or a bad option (status 2, said on standard error).
std::optional<Options> parseCommandLine(int argc, char** argv, int& status);

}  // namespace talverno
