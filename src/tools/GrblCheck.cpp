// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/GrblCheck.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <thread>
#include <tuple>

#include "console/ExitStatus.hpp"

namespace talverno::platform {
namespace {

constexpr double kLineSeconds = 3;       // long enough to read a meter or see a LED
constexpr int kRevolutionSteps = 200;    // a 200-step motor in full step
constexpr double kStepsPerMinute = 960;  // a step every 1/16 s: slow, a stalled motor shows
constexpr double kPollSeconds = 0.1;

// The settings the board needs: one unit a step, so that every target is a
// whole number of steps; the rate and acceleration above what the program
// asks (it plans its own); ENABLE high during a move (the L297's ENABLE on
// the steppers-disable pin, inverted); soft limits and homing off.
const std::map<int, double> kBoardSettings = {{100, 1}, {110, 30720}, {120, 100000}, {4, 1}, {20, 0}, {21, 0}, {22, 0}};

std::string inputsOf(const GrblStatus& s) {
  return std::string("probe (A5) ") + (s.probe() ? "1" : "0") + "  cycle start (A2) " +
         (s.pins.find('S') != std::string::npos ? "1" : "0");
}

// Waits until the firmware is idle again, saying the inputs as they change;
// an alarm, or a step of the check that is not over in a minute, ends it.
GrblStatus waitIdle(GrblConnection& grbl, std::ostream& out, std::string& shown) {
  constexpr double kLongestSeconds = 60;  // the longest step of the check takes 12.5 s
  const auto start = std::chrono::steady_clock::now();
  while (true) {
    const GrblStatus s = grbl.status();
    if (const std::string now = inputsOf(s); now != shown) {
      shown = now;
      out << "  inputs: " << now << std::endl;
    }
    if (s.state == "Idle") return s;
    if (s.state == "Alarm") throw GrblRefused("talverno: grbl raised an alarm during the check (a limit?)", s.state);
    if (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() > kLongestSeconds)
      throw GrblUnavailable("talverno: grbl did not finish the check's move in a minute (state " + s.state +
                            "). Check that it is not held (feed hold, the door input).");
    std::this_thread::sleep_for(std::chrono::duration<double>(kPollSeconds));
  }
}

}  // namespace

int checkGrblBoard(const GrblSpec& spec, std::ostream& out, std::ostream& err) {
  try {
    GrblConnection grbl(spec.device, spec.baud);
    out << "Board check on grbl " << grbl.version() << " at " << spec.device << ", " << spec.baud << " baud.\n";
    grbl.ensureSettings(kBoardSettings);
    out << "Settings: $100=1 (a step a unit), $110=30720, $120=100000, $4=1 (ENABLE high during a move), "
           "$20=0 $21=0 $22=0 (no limits, no homing)."
        << std::endl;
    std::string shown;
    grbl.command("G90 G94");
    // The outputs on the firmware's clock: on, a dwell, off.
    for (const auto& [name, on, off] :
         {std::tuple{"Spindle enable (D11)", "M3 S1000", "M5"}, std::tuple{"Coolant flood (A3)", "M8", "M9"}}) {
      out << name << " high for " << kLineSeconds << " seconds." << std::endl;
      grbl.command(on);
      char dwell[32];
      std::snprintf(dwell, sizeof dwell, "G4 P%.0f", kLineSeconds);
      grbl.command(dwell, kLineSeconds * 4);  // its ok comes at the dwell's end
      grbl.command(off);
      waitIdle(grbl, out, shown);
    }
    const double start = grbl.status().x;
    for (bool clockwise : {true, false}) {
      out << kRevolutionSteps << " steps " << (clockwise ? "clockwise" : "counter-clockwise")
          << ", 1/16 s each (one turn "
          << "of a 200-step motor)." << std::endl;
      char move[64];
      std::snprintf(move, sizeof move, "G91 G1 X%d F%.0f", clockwise ? -kRevolutionSteps : kRevolutionSteps,
                    kStepsPerMinute);
      grbl.command(move);
      waitIdle(grbl, out, shown);
    }
    const double end = grbl.status().x;
    out << "The firmware counts " << std::lround(end - start) << " steps from where the check began.\n";
    out << "Done: the firmware is idle.\n";
    return exitCode(ExitStatus::Done);
  } catch (const GrblUnavailable& e) {
    err << e.what() << "\n";
    return exitCode(ExitStatus::PortUnusable);
  } catch (const GrblRefused& e) {
    err << e.what() << ".\n";
    return exitCode(ExitStatus::PortUnusable);
  }
}

}  // namespace talverno::platform
