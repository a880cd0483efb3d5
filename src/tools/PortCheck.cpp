// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/PortCheck.hpp"

#include <algorithm>
#include <deque>
#include <ostream>

#include "config/PortBits.hpp"
#include "config/SignalLine.hpp"
#include "console/Console.hpp"
#include "console/ExitStatus.hpp"
#include "console/Failure.hpp"
#include "console/VirtualClock.hpp"
#include "drive/StepperPort.hpp"
#include "host/Clocks.hpp"
#include "host/SignalWatch.hpp"

namespace talverno::platform {
namespace {

struct Line {
  std::uint8_t byte;  // the one line set
  const char* name;
  int bit, pin;
};

constexpr double kLineSeconds = 3;         // long enough to read a meter or see a LED
constexpr int kRevolutionSteps = 200;      // a 200-step motor in full step
constexpr float kStepSeconds = 1.0f / 16;  // slow: a stalled motor shows
constexpr double kInputPollSeconds = 0.05;

// The port test's front end: nothing to show and no keys to read. Waits
// sleep to their deadline (in slices on the real clock), and an ending signal
// (TERM, INT, HUP, ...) ends the test at the next check point.
class SleepingFrontEnd : public console::FrontEnd {
 public:
  SleepingFrontEnd(console::Clock& clock, console::VirtualClock* virtualClock)
      : clock_(clock), virtual_(virtualClock) {}
  void pump(console::Console&) override {
    if (const int sig = signals_.pending()) throw console::ProgramEnd{signalExitCode(sig)};
  }
  void idle(console::Console& console, double deadline, console::IdleKind) override {
    pump(console);
    if (virtual_)
      virtual_->jumpTo(deadline);
    else
      clock_.sleepUntil(std::min(deadline, clock_.now() + kSignalSliceSeconds));
  }
  void beep() override {}

 private:
  static constexpr double kSignalSliceSeconds = 0.05;
  console::Clock& clock_;
  console::VirtualClock* virtual_;
  SignalWatch signals_{"", nullptr, 2};
};

// "ack 1 busy 0 ...": the level at each status pin; "" when the device has none.
std::string inputLevels(PortDevice& device) {
  std::string text;
  for (const port_bits::StatusInput& input : port_bits::kStatusInputs) {
    const char* name = input.name;
    const auto level = device.inputLevel(*parseSignalLine(name));
    if (!level) return "";
    text += std::string(text.empty() ? "" : "  ") + name + " (pin " + std::to_string(db25Pin(*parseSignalLine(name))) +
            ") " + (*level ? "1" : "0");
  }
  return text;
}

int walkTheLines(PortDevice& device, SimulatedBoard* board, const std::string& name, std::ostream& out,
                 console::Console& console, StepperPort& stepper) {
  const bool simulated = board != nullptr;
  // Every input's level, said at the start and again at each change, read
  // while the lines are walked.
  std::string shown;
  auto showInputs = [&] {
    const std::string now = inputLevels(device);
    if (now == shown) return;
    shown = now;
    out << "  inputs: " << now << std::endl;
  };
  auto pause = [&](double seconds) {
    const double end = console.now() + seconds;
    while (console.now() < end) {
      showInputs();
      console.waitUntil(std::min(end, console.now() + kInputPollSeconds));
    }
  };
  if (simulated)
    out << "Board check on the simulated board: nothing reaches a board, and nothing waits.\n";
  else
    out << "Board check on " << name << ".\n";
  const Line lines[] = {{port_bits::kEnable, "enable", 0, 2},
                        {port_bits::kClockwise, "direction", 1, 3},
                        {port_bits::kHalfStep, "half step", 2, 4},
                        {port_bits::kClock, "step clock", 3, 5}};
  int n = 0;
  for (const Line& l : lines) {
    out << "Line " << ++n << " of 4: " << l.name << " (data bit " << l.bit << ", pin " << l.pin << ") high for "
        << kLineSeconds << " seconds, the other lines low." << std::endl;
    device.write(l.byte);
    pause(kLineSeconds);
  }
  // The free data lines, for a done signal or a clamp.
  if (!inputLevels(device).empty())
    for (int bit = port_bits::kFirstFreeDataBit; bit <= port_bits::kLastDataBit; ++bit) {
      out << "Output d" << bit << " (data bit " << bit << ", pin " << port_bits::dataPin(bit) << ") high for "
          << kLineSeconds << " seconds, the board's lines low." << std::endl;
      device.write(static_cast<std::uint8_t>(1u << bit));
      pause(kLineSeconds);
    }
  stepper.idle();
  for (bool clockwise : {true, false}) {
    out << kRevolutionSteps << " full steps " << (clockwise ? "clockwise" : "counter-clockwise") << ", " << kStepSeconds
        << " s each (one turn of a 200-step motor)." << std::endl;
    stepper.move(kRevolutionSteps, clockwise ? Direction::Clockwise : Direction::CounterClockwise, StepMode::Full,
                 kStepSeconds, AfterMove::Idle);
  }
  if (board) out << "The simulated motor is back at " << board->motorHalfSteps() << " half steps from its start.\n";
  out << "Done: the board is idle (every line low).\n";
  return exitCode(ExitStatus::Done);
}

}  // namespace

int checkBoard(PortDevice& device, SimulatedBoard* board, const std::string& name, std::ostream& out) {
  // The steps are the program's own, made by StepperPort on the real clock
  // (virtual time on the simulated board: nothing to wait for there).
  const bool simulated = board != nullptr;
  RealClock realClock;
  console::VirtualClock virtualClock;
  console::Clock& clock = simulated ? static_cast<console::Clock&>(virtualClock) : realClock;
  SleepingFrontEnd frontEnd(clock, simulated ? &virtualClock : nullptr);
  console::Console console(clock, frontEnd, nullptr);
  StepperPort stepper(console, device, board);
  try {
    return walkTheLines(device, board, name, out, console, stepper);
  } catch (const console::ProgramEnd& end) {
    device.write(port_bits::kIdle);  // a signal: the board left as a normal end leaves it (no check point now)
    out << "Stopped by a signal: the board is idle.\n";
    return end.status;
  }
}

}  // namespace talverno::platform
