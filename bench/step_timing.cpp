// SPDX-License-Identifier: GPL-2.0-or-later
// Step timing on the real clock with the simulated port: for each delay and
// front end, the error of every half period over the test revolution (2,000
// half periods; 20,000 at 1/512 s, 200 at 1/4 s), beside a bare loop with the
// same wait measured in the same run; at normal priority and, where allowed,
// under SCHED_FIFO; and how many frames the window and the terminal present
// a second during the move.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bare_loop.hpp"
#include "console/Console.hpp"
#include "drive/Ramp.hpp"
#include "drive/StepperPort.hpp"
#include "frontends/headless/HeadlessFrontEnd.hpp"
#include "frontends/terminal/TerminalFrontEnd.hpp"
#include "frontends/window/WindowFrontEnd.hpp"
#include "host/Clocks.hpp"
#include "host/RealTimeMoves.hpp"
#include "screens/calibration/TestRevolution.hpp"
#include "session/Session.hpp"

namespace {

using namespace talverno;
using bench::bareLoop;
using bench::cpuSeconds;
using bench::Figures;
using bench::figuresOf;

constexpr int kHalfPeriods = 2000;

// Keeps the time of every byte written.
struct TimedPort : PortDevice {
  std::vector<double> times;
  const console::Clock* clock = nullptr;
  void write(std::uint8_t) override { times.push_back(clock->now()); }
  bool simulated() const override { return true; }
};

// The program: the test revolution of the calibration screen, as many steps
// as give kHalfPeriods half periods. `presents` counts the front end's
// frames, where it has them.
Figures program(console::FrontEnd& frontEnd, platform::RealClock& clock, platform::RealTimeMoves* realTime,
                float timing, int halfPeriods, const std::function<std::uint64_t()>& presents = {}) {
  TimedPort port;
  port.clock = &clock;
  console::Console console(clock, frontEnd, nullptr);
  if (realTime) console.setMovePriority(realTime);
  Session s(console, port, "/nonexistent", [] { return std::int16_t{0}; });
  s.config.stepsPerRev = static_cast<float>(halfPeriods / 2 + 1);
  s.config.stepModeChoice = 1;
  s.config.directionChoice = 1;
  s.config.timingSeconds = timing;
  s.config.menuChoice = "2";
  const std::uint64_t presents0 = presents ? presents() : 0;
  const double cpu0 = cpuSeconds(), t0 = clock.now();
  testRevolution(s);
  Figures f = figuresOf(port.times, 1, port.times.size() - 2, timing);  // the idle bytes at both ends left out
  const double seconds = clock.now() - t0;
  f.cpu = (cpuSeconds() - cpu0) / seconds;
  if (presents) f.presentsPerSecond = static_cast<double>(presents() - presents0) / seconds;
  return f;
}

// A table row; printed at once, or kept while the terminal front end holds
// the terminal and printed after it.
std::string row(const char* scheduling, const char* what, const char* delay, const Figures& f, const Figures* bare) {
  char text[256];
  char presents[16] = "";
  if (f.presentsPerSecond >= 0) std::snprintf(presents, sizeof presents, "%.1f", f.presentsPerSecond);
  int n = std::snprintf(text, sizeof text, "| %s | %s | %s | %.1f | %.1f | %.1f | %.1f | %.5f | %.1f%% | %s |",
                        scheduling, what, delay, f.median, f.p99, f.p999, f.max, f.periodRatio, f.cpu * 100, presents);
  // Beside the bare loop's of the same run: the wait's cost and its timing.
  if (bare)
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " %.2f | %.2f |\n",
                  f.cpu / std::max(bare->cpu, 1e-4), f.p999 / std::max(bare->p999, 0.1));
  else
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), " | |\n");
  return text;
}

// A ramped move on the real clock: every half period against its own
// scheduled length, from the ramp's start delay to the configured one.
void rampedMove(console::FrontEnd& frontEnd, platform::RealClock& clock) {
  TimedPort port;
  port.clock = &clock;
  console::Console console(clock, frontEnd, nullptr);
  StepperPort stepper(console, port);
  const Ramp ramp{1.0f / 32, 200};
  constexpr long kSteps = 1000;
  constexpr float kTiming = 1.0f / 512;
  stepper.move(kSteps, Direction::CounterClockwise, StepMode::Full, kTiming, AfterMove::Idle, {}, ramp);
  std::vector<double> errors;
  for (long k = 0; k < kSteps; ++k) {
    const double half = ramp.delay(k, kSteps, kTiming) / 2.0;
    for (int h = 0; h < 2; ++h) {
      const std::size_t i = static_cast<std::size_t>(2 * k + h);
      if (i + 1 < port.times.size()) errors.push_back(std::fabs(port.times[i + 1] - port.times[i] - half) * 1e6);
    }
  }
  std::sort(errors.begin(), errors.end());
  const auto at = [&](double q) {
    return errors[std::min(errors.size() - 1, static_cast<std::size_t>(q * static_cast<double>(errors.size())))];
  };
  std::printf(
      "\nRamped move, headless, normal priority: %ld steps from 1/32 s to 1/512 s over 200 steps and back; "
      "half-period error against its schedule (us): median %.1f, p99 %.1f, p99.9 %.1f, max %.1f; "
      "whole move %.4f s (scheduled %.4f s)\n",
      kSteps, at(0.5), at(0.99), at(0.999), errors.back(), port.times[port.times.size() - 2] - port.times.front(), [&] {
        double total = 0;
        for (long k = 0; k < kSteps; ++k) total += ramp.delay(k, kSteps, kTiming);
        return total;
      }());
}

}  // namespace

int main(int argc, char** argv) {
  // Delays named on the command line ("1/32") run alone; none: every delay.
  // --terminal adds the terminal front end (run it in a terminal: the table
  // comes when the front end has given the terminal back).
  // --table=FILE writes the terminal's rows to FILE as well.
  bool withTerminal = false;
  std::string tableFile;
  std::vector<std::string> delays;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--terminal")
      withTerminal = true;
    else if (arg.rfind("--table=", 0) == 0)
      tableFile = arg.substr(8);
    else
      delays.emplace_back(arg);
  }
  auto wanted = [&](const char* name) {
    return delays.empty() || std::find(delays.begin(), delays.end(), name) != delays.end();
  };
  std::string kept;
  auto out = [&](const std::string& line) {
    if (withTerminal) {
      kept += line;
    } else {
      std::fputs(line.c_str(), stdout);
      std::fflush(stdout);
    }
  };
  // 1/512 s runs ten times the half periods (10 s a loop): one late wake-up
  // holds a loop's spin margin up for some 3,500 sleeps, nearly two seconds
  // there, so that a loop of one second measures its luck more than its
  // cost. 1/4 s runs a tenth of them (30 s a loop), and only when named.
  struct Case {
    float timing;
    const char* name;
    int halfPeriods;
  } cases[] = {{1.0f / 512, "1/512", 10 * kHalfPeriods},
               {1.0f / 128, "1/128", kHalfPeriods},
               {1.0f / 32, "1/32", kHalfPeriods},
               {1.0f / 4, "1/4", kHalfPeriods / 10}};
  std::printf("%d half periods each (1/512 s: %d, 1/4 s: %d); errors in microseconds; CPU as a share of one core\n\n",
              kHalfPeriods, 10 * kHalfPeriods, kHalfPeriods / 10);
  std::printf(
      "| scheduling | loop | timingSeconds | median | p99 | p99.9 | max | mean period / timingSeconds | CPU | presents "
      "a "
      "second | CPU / bare loop's | p99.9 / bare loop's |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  platform::RealClock clock;
  std::unique_ptr<platform::WindowFrontEnd> window;
  std::string noWindow;
  const char* display = std::getenv("DISPLAY");
  if (!display || !*display) {
    noWindow = "no display: set DISPLAY, for example under Xvfb";
  } else {
    try {
      window = std::make_unique<platform::WindowFrontEnd>();
    } catch (const std::exception& e) {
      noWindow = e.what();
    }
  }
  platform::HeadlessFrontEnd headless(std::deque<platform::ScriptItem>{}, "/tmp", nullptr);
  std::unique_ptr<platform::TerminalFrontEnd> terminal;
  if (withTerminal) terminal = std::make_unique<platform::TerminalFrontEnd>("TALVERNO bench");
  for (const bool fifo : {false, true}) {
    platform::RealTimeMoves realTime;
    const char* scheduling = fifo ? "SCHED_FIFO" : "normal";
    if (fifo && platform::realTimePriorityAllowed() == 0) {
      out("| SCHED_FIFO | (not allowed: run as root, or see the README) | | | | | | | | | | |\n");
      continue;
    }
    for (const auto& c : cases) {
      if (!wanted(c.name) || (delays.empty() && c.halfPeriods < kHalfPeriods)) continue;
      const Figures bare = bareLoop(clock, fifo, c.timing, c.halfPeriods);
      out(row(scheduling, "bare loop", c.name, bare, nullptr));
      out(row(scheduling, "headless", c.name,
              program(headless, clock, fifo ? &realTime : nullptr, c.timing, c.halfPeriods), &bare));
      if (window)
        out(row(scheduling, "window", c.name,
                program(*window, clock, fifo ? &realTime : nullptr, c.timing, c.halfPeriods,
                        [&] { return window->presents(); }),
                &bare));
      if (terminal)
        out(row(scheduling, "terminal", c.name,
                program(*terminal, clock, fifo ? &realTime : nullptr, c.timing, c.halfPeriods,
                        [&] { return terminal->presents(); }),
                &bare));
    }
  }
  terminal.reset();  // the terminal as it was, then the rows kept
  std::fputs(kept.c_str(), stdout);
  if (!tableFile.empty())
    if (FILE* f = std::fopen(tableFile.c_str(), "w")) {
      std::fputs(kept.c_str(), f);
      std::fclose(f);
    }
  if (!window) std::printf("\n(window: %s)\n", noWindow.c_str());
  if (argc < 2) rampedMove(headless, clock);
  return 0;
}
