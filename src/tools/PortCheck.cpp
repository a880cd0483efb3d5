// SPDX-License-Identifier: GPL-2.0-or-later
#include "tools/PortCheck.hpp"

#include <chrono>
#include <ostream>
#include <thread>

#include "drive/PortBits.hpp"

namespace talverno::platform {
namespace {

struct Line {
  int enable, direction, halfStep, clock;  // the one contribution set
  const char* name;
  int bit, pin;
};

constexpr double kLineSeconds = 3;       // long enough to read a meter or see a LED
constexpr int kRevolutionSteps = 200;    // a 200-step motor in full step
constexpr double kStepSeconds = 1.0 / 16;  // slow: a stalled motor shows

}  // namespace

int checkBoard(PortDevice& device, const std::string& name, bool simulated, std::ostream& out) {
  using namespace std::chrono;
  auto pause = [simulated](double seconds) {
    if (!simulated) std::this_thread::sleep_for(duration<double>(seconds));
  };
  if (simulated) out << "Board check on the simulated board: nothing reaches a board, and nothing waits.\n";
  else out << "Board check on " << name << ".\n";
  const Line lines[] = {{1, 0, 0, 0, "enable", 0, 2},
                        {0, 2, 0, 0, "direction", 1, 3},
                        {0, 0, 4, 0, "half step", 2, 4},
                        {0, 0, 0, 8, "step clock", 3, 5}};
  int n = 0;
  for (const Line& l : lines) {
    out << "Line " << ++n << " of 4: " << l.name << " (data bit " << l.bit << ", pin " << l.pin << ") high for "
        << kLineSeconds << " seconds, the other lines low." << std::endl;
    device.write(port_bits::portByte(l.enable, l.direction, l.halfStep, l.clock));
    pause(kLineSeconds);
  }
  device.write(port_bits::kIdle);
  for (bool clockwise : {true, false}) {
    out << kRevolutionSteps << " full steps " << (clockwise ? "clockwise" : "counter-clockwise") << ", "
        << kStepSeconds << " s each (one turn of a 200-step motor)." << std::endl;
    const int direction = clockwise ? 2 : 0;
    for (int step = 0; step < kRevolutionSteps; ++step) {
      device.write(port_bits::portByte(1, direction, 0, 8));
      pause(kStepSeconds / 2);
      device.write(port_bits::portByte(1, direction, 0, 0));
      pause(kStepSeconds / 2);
    }
  }
  device.write(port_bits::kIdle);
  if (const auto halfSteps = device.motorHalfSteps())
    out << "The simulated motor is back at " << *halfSteps << " half steps from its start.\n";
  out << "Done: the board is idle (every line low).\n";
  return 0;
}

}  // namespace talverno::platform
