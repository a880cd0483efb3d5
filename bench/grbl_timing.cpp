// SPDX-License-Identifier: GPL-2.0-or-later
// The steps grbl 1.1h makes for the program (--port=grbl:) in simavr at
// 16 MHz, timed on the firmware's cycle counter: a move at 1/512, 1/32 and
// 1/4 s, its step intervals at cruise (the middle half) against the planned
// delay, and the time from the block's last byte reaching the firmware to
// its first step. `make bench` prints it after the host-timed rows.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "support/GrblSimulation.hpp"
#include "support/SessionRunner.hpp"

namespace {

using talverno::testing::GrblSimulation;
using talverno::testing::PinEdge;
using talverno::testing::Session;

constexpr double kCyclesPerMicrosecond = 16;

struct Delay {
  const char* name;
  double seconds;
  const char* angle;  // of G on an 8,000-step turn (a 200-step motor, ratio 40)
  long steps;
};

double quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<std::size_t>(q * static_cast<double>(v.size())))];
}

int measure(const Delay& d) {
  GrblSimulation grbl;
  grbl.closeTerminal();
  Session s;
  s.putFile("m.tav",
            talverno::testing::tavFile("m.tav", " BIPOLARE ", 200, "passo intero", d.seconds, "riduzione ", 40));
  const int status = s.run(std::string("N m <Enter> S x G ") + d.angle + " <Enter> <F10> x",
                           "--port=grbl:" + grbl.device().string() + " --clock=real");
  std::vector<unsigned long long> steps;
  unsigned long long lastLine = 0, latency = 0;
  for (const PinEdge& e : grbl.trace()) {
    if (e.pin == "line") lastLine = e.cycle;
    if (e.pin != "step" || !e.level) continue;
    if (steps.empty()) latency = e.cycle - lastLine;
    steps.push_back(e.cycle);
  }
  if (status != 0 || static_cast<long>(steps.size()) != d.steps) {
    std::fprintf(stderr, "grbl_timing: the move at %s made %zu steps of %ld (status %d)\n", d.name, steps.size(),
                 d.steps, status);
    return 1;
  }
  std::vector<double> error;
  const double planned = d.seconds * 1e6;
  for (std::size_t i = steps.size() / 4 + 1; i < 3 * steps.size() / 4; ++i)
    error.push_back(std::fabs(static_cast<double>(steps[i] - steps[i - 1]) / kCyclesPerMicrosecond - planned));
  std::printf("| grbl 1.1h, simavr | %s | %zu | %.2f | %.2f | %.2f | %.3f |\n", d.name, error.size(),
              quantile(error, 0.5), quantile(error, 0.999), *std::max_element(error.begin(), error.end()),
              static_cast<double>(latency) / kCyclesPerMicrosecond / 1000);
  return 0;
}

}  // namespace

int main() {
  if (!GrblSimulation::missing().empty()) {
    std::printf("grbl timing: skipped (%s)\n", GrblSimulation::missing().c_str());
    return 0;
  }
  std::printf(
      "| board | timingSeconds | intervals at cruise | median error us | p99.9 | max | block to first step ms |\n");
  std::printf("|---|---|---|---|---|---|---|\n");
  const Delay delays[] = {
      {"1/512", 1.0 / 512, "1 7 9", 3978}, {"1/32", 1.0 / 32, "1 8", 400}, {"1/4", 0.25, "1 . 8", 40}};
  int failed = 0;
  for (const Delay& d : delays) failed |= measure(d);
  return failed;
}
