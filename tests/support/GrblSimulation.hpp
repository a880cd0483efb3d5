// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// grbl running in simavr behind its pseudo-terminal, for a test: started in
// a temporary folder, spoken to a line at a time, and its pin trace read
// back as the steps it made.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talverno::testing {

// One edge of a pin, at its cycle of the 16 MHz clock.
struct PinEdge {
  unsigned long long cycle;
  std::string pin;  // "step", "dir", "disable", "half", "coolant", "done", "sensor"
  int level;
};

// The motor's place in half steps after each rising step edge, its sense
// from the direction pin and its size from HALF, as the program's event log
// counts it.
std::vector<long> tracedHalfSteps(const std::vector<PinEdge>& trace);

class GrblSimulation {
 public:
  // Why the simulation cannot run here ("" when it can): the AVR tools,
  // simavr or the sources missing at build time.
  static std::string missing();
  // Starts the harness, with `options` of its own (--sensor=, --slip=), and
  // opens its terminal.
  explicit GrblSimulation(const std::vector<std::string>& options = {});
  ~GrblSimulation();
  GrblSimulation(const GrblSimulation&) = delete;
  GrblSimulation& operator=(const GrblSimulation&) = delete;

  std::filesystem::path device() const { return dir_ / "grbl.pty"; }
  // Sends bytes as they are.
  void send(const std::string& bytes);
  // What came back until `until` was seen or `seconds` of wall time passed.
  std::string readUntil(const std::string& until, double seconds);
  // A line sent, the reply read to its "ok" or "error:N".
  std::string command(const std::string& line, double seconds = 5);
  // The pin trace so far.
  std::vector<PinEdge> trace() const;
  void closeTerminal();
  // Ends the firmware's simulation (a cable pulled).
  void stopHarness();

 private:
  std::filesystem::path dir_;
  pid_t harness_ = -1;
  int fd_ = -1;
};

}  // namespace talverno::testing
