// SPDX-License-Identifier: GPL-2.0-or-later
// Step timing on the real clock with the simulated port: for three step
// durations, the error of every half period and the mean step period, once
// headless and once with the window drawing the test revolution.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "console/Console.hpp"
#include "drive/screens/TestRevolution.hpp"
#include "session/Session.hpp"
#include "platform/Clocks.hpp"
#include "platform/headless/HeadlessFrontEnd.hpp"
#include "platform/window/WindowFrontEnd.hpp"

namespace {

using namespace talverno;

// Keeps the time of every byte written.
struct TimedPort : PortDevice {
  std::vector<std::uint8_t> bytes;
  std::vector<double> times;
  const console::Clock* clock = nullptr;
  void write(std::uint8_t b) override {
    bytes.push_back(b);
    times.push_back(clock->now());
  }
  bool simulated() const override { return true; }
};

struct Result {
  double medianErrorUs, p99ErrorUs, periodRatio;
};

Result measure(console::FrontEnd& frontEnd, platform::RealClock& clock, float timing, float steps) {
  TimedPort port;
  port.clock = &clock;
  console::Console console(clock, frontEnd, nullptr);
  Session s(console, port, "/nonexistent", [] { return std::int16_t{0}; });
  s.config.stepsPerRev = steps;
  s.config.stepModeChoice = 1;
  s.config.directionChoice = 1;
  s.config.timingSeconds = timing;
  s.config.menuChoice = "2";
  testRevolution(s);
  // Half periods between consecutive step writes (the idle bytes at both ends excluded).
  std::vector<double> errors;
  for (std::size_t i = 2; i + 1 < port.times.size(); ++i)
    errors.push_back(std::fabs((port.times[i] - port.times[i - 1]) - timing / 2.0) * 1e6);
  std::sort(errors.begin(), errors.end());
  const double total = port.times[port.times.size() - 2] - port.times[1];
  Result r;
  r.medianErrorUs = errors[errors.size() / 2];
  r.p99ErrorUs = errors[static_cast<std::size_t>(static_cast<double>(errors.size()) * 0.99)];
  r.periodRatio = total / ((static_cast<double>(steps) - 0.5) * timing);
  return r;
}

}  // namespace

int main() {
  struct Case {
    float timing, steps;
    const char* name;
  } cases[] = {{1.0f / 512, 512, "1/512"}, {1.0f / 32, 64, "1/32"}, {0.25f, 8, "1/4"}};
  std::printf("| front end | timingSeconds | median half-period error (us) | 99th percentile (us) | mean step period / timingSeconds |\n");
  std::printf("|---|---|---|---|---|\n");
  for (const char* frontName : {"headless", "window"}) {
    platform::RealClock clock;
    std::unique_ptr<console::FrontEnd> front;
    if (std::string(frontName) == "headless") {
      front = std::make_unique<platform::HeadlessFrontEnd>(std::deque<platform::ScriptItem>{}, "/tmp", nullptr);
    } else {
      const char* display = std::getenv("DISPLAY");
      if (!display || !*display) {
        std::printf("| window | (no display: set DISPLAY, for example under Xvfb) | | | |\n");
        continue;
      }
      try {
        front = std::make_unique<platform::WindowFrontEnd>();
      } catch (const std::exception& e) {
        std::printf("| window | (%s) | | | |\n", e.what());
        continue;
      }
    }
    for (const auto& c : cases) {
      const Result r = measure(*front, clock, c.timing, c.steps);
      std::printf("| %s | %s | %.1f | %.1f | %.4f |\n", frontName, c.name, r.medianErrorUs, r.p99ErrorUs, r.periodRatio);
    }
  }
  return 0;
}
