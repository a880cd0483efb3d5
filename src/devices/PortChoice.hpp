// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The port device named by --port, what it is called, and how its address
// is found.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "drive/PortDevice.hpp"
#include "drive/SimulatedBoard.hpp"

namespace talverno::platform {

struct PortChoice {
  std::unique_ptr<PortDevice> device;
  SimulatedBoard* board = nullptr;          // the device itself when it is the simulated board
  std::function<std::int16_t()> discovery;  // the address shown on the calibration screen
  std::string name;                         // "/dev/parport0", "motore simulato", ...
  std::string notice;                       // a line for standard error at start, or ""
};

// A parallel port exists but cannot be used: the program does not start.
class PortUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the machine's parallel ports are looked for, and how one is opened
// (tests give fake trees and failures).
struct PortSystem {
  std::filesystem::path devices = "/dev";                     // parportN nodes
  std::filesystem::path procPorts = "/proc/sys/dev/parport";  // parportN folders, with base-addr
  std::function<std::unique_ptr<PortDevice>(const std::string& device)> openPpdev;
};
PortSystem realPortSystem();

// auto: ppdev on the first /dev/parportN that opens; the simulated board
// only when the machine has no parallel port at all. Throws PortUnavailable
// when a port exists but cannot be opened, std::runtime_error for a bad
// --port value.
PortChoice choosePort(const std::string& spec, const PortSystem& system = realPortSystem());

// The address of an io:ADDRESS port, decimal or 0x hex, 1 to 0xFFFE;
// nullopt for any other text (a sign, a letter, out of range).
std::optional<unsigned> ioPortAddress(const std::string& text);

// The lock file of a --port value that needs one ("io:0x378", "gpio:gpiochip0:..."),
// or an empty path for devices that claim themselves (ppdev) or are private (sim).
std::filesystem::path portLockFile(const std::string& portSpec);

}  // namespace talverno::platform
