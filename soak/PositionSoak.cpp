// SPDX-License-Identifier: GPL-2.0-or-later
// Random sessions for as long as asked (seconds, default 60), new seeds each
// time; prints the seed and machine of any session whose position was lost,
// so that it replays: position_soak --replay SEED CASE.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <random>
#include <string>

#include "support/RandomSession.hpp"

// Either replays one session or runs new ones until the time is up, taking the machines from
// positionCases(). Both paths call runRandomSession with the same last argument, 400, so a printed
// seed and index give a replay the inputs of the session that failed. The exit status is 0 when no
// session failed, 1 when one did and 2 for a case index out of range.
int main(int argc, char** argv) {
  using namespace talverno::testing;
  const auto& cases = positionCases();
  if (argc == 4 && std::string(argv[1]) == "--replay") {
    const auto seed = std::strtoull(argv[2], nullptr, 10);
    const auto index = std::strtoul(argv[3], nullptr, 10);
    if (index >= cases.size()) {
      std::cerr << "position_soak: the case is a number from 0 to " << cases.size() - 1 << ".\n";
      return 2;
    }
    const RandomSessionOutcome o = runRandomSession(seed, cases[index], 400);
    std::cout << (o.passed ? "passed" : o.failure) << "\n";
    return o.passed ? 0 : 1;
  }
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 60;
  std::random_device entropy;
  // Two 32-bit draws make one 64-bit seed; the cast comes first because shifting a 32-bit value by
  // 32 is undefined.
  std::mt19937_64 seeds((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
  const auto start = std::chrono::steady_clock::now();
  long sessions = 0, keys = 0, checks = 0, failures = 0, slipped = 0, lost = 0, inRuns = 0;
  // The clock is read between sessions only, so the last session runs to its end even past the
  // limit.
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    const std::uint64_t seed = seeds();
    // The machines take turns: with three cases, sessions 0 to 4 use 0, 1, 2, 0, 1.
    const std::size_t index = static_cast<std::size_t>(sessions) % cases.size();
    const RandomSessionOutcome o = runRandomSession(seed, cases[index], 400);
    ++sessions;
    keys += o.keys;
    checks += o.checks;
    slipped += o.slipped ? 1 : 0;
    lost += o.lostSteps > 0 ? 1 : 0;
    inRuns += o.slipsInRunsOnTheReference > 0 ? 1 : 0;
    if (!o.passed) {
      ++failures;
      std::cout << "FAILED: " << cases[index].name << " -- replay with: position_soak --replay " << seed << " " << index
                << "\n"
                << o.failure << "\n";
    }
  }
  std::cout << sessions << " sessions, " << keys << " keys, " << checks << " positions compared, " << failures
            << " failed; " << slipped << " on tables that missed steps, " << lost << " of them stopped by the sensor ("
            << inRuns << " in a run started on its reference)\n";
  return failures == 0 ? 0 : 1;
}
