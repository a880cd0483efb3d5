// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/PortChoice.hpp"

#include <algorithm>
#include <charconv>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/port/GpioPort.hpp"
#include "platform/port/IoPort.hpp"
#include "platform/port/PortDiscovery.hpp"
#include "platform/port/PpdevPort.hpp"
#include "platform/port/SimPort.hpp"

namespace talverno::platform {
namespace {

namespace fs = std::filesystem;

// The names parportN under a folder, in the order of N.
std::vector<std::string> parportNames(const fs::path& dir) {
  // A folder that is missing or can't be read gives an empty list, not an error, because the loop
  // stops as soon as ec is set. automatic() relies on this to tell a machine without ports.
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("parport", 0) == 0 && name.size() > 7 &&
        std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      names.push_back(name);
  }
  // The order is by number, so parport2 comes before parport10, which a plain text sort would
  // reverse. The digit test above guarantees that stoi has digits to read.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return std::stoi(a.substr(7)) < std::stoi(b.substr(7));
  });
  return names;
}

// Only the last part of the device path is used: /dev/parport0 leads to parport0/base-addr under
// procPorts. The file is read at each call of the returned function, not here, and the lambda
// holds its own copy of the path, so it may outlive `system`.
std::function<std::int16_t()> addressOf(const PortSystem& system, const std::string& device) {
  const fs::path file = system.procPorts / fs::path(device).filename() / "base-addr";
  return [file] { return baseAddressFrom(file); };
}

PortChoice ppdev(const PortSystem& system, const std::string& device) {
  PortChoice c;
  try {
    c.device = system.openPpdev(device);
  } catch (const std::runtime_error& e) {
    // The open error becomes a PortUnavailable, the type automatic() catches to go on to the next
    // node.
    throw PortUnavailable(std::string(e.what()) + "\nOr start with --port=sim to use the simulated board.");
  }
  c.discovery = addressOf(system, device);
  c.name = device;
  return c;
}

// Without backlashSteps the board has no table to report; a value of 0 still gives it a table, one
// that follows the motor without lag.
PortChoice simulated(std::string notice = "", std::optional<long> backlashSteps = std::nullopt) {
  PortChoice c;
  c.device = backlashSteps ? std::make_unique<SimPort>(*backlashSteps) : std::make_unique<SimPort>();
  c.discovery = [] { return std::int16_t{0}; };
  c.name = "motore simulato";
  c.notice = std::move(notice);
  return c;
}

// The simulated board is chosen only when both folders list no port. A port known to the kernel
// but without a node is an error, and so is a set of nodes of which none opens: a machine with
// real hardware does not fall back to simulation silently.
PortChoice automatic(const PortSystem& system) {
  const std::vector<std::string> nodes = parportNames(system.devices), ports = parportNames(system.procPorts);
  if (nodes.empty() && ports.empty())
    return simulated("talverno: this machine has no parallel port: the motor is simulated.");
  if (nodes.empty())
    throw PortUnavailable("talverno: the parallel port " + ports.front() + " has no device node " +
                          (system.devices / ports.front()).string() +
                          ": the ppdev module is not loaded. Run 'modprobe ppdev' as root, and add a line ppdev to "
                          "a file in /etc/modules-load.d/ to load it at every boot.\nOr start with --port=sim to use the "
                          "simulated board.");
  // The failure of the lowest-numbered node is the one reported. The throw after the loop always
  // has a text, since `nodes` is not empty here and each pass either returns or fails.
  std::string firstFailure;
  for (const std::string& node : nodes) {
    try {
      return ppdev(system, (system.devices / node).string());
    } catch (const PortUnavailable& e) {
      if (firstFailure.empty()) firstFailure = e.what();
    }
  }
  throw PortUnavailable(firstFailure);
}

}  // namespace

// Only the opener is set here; the folders keep the values PortSystem starts with.
PortSystem realPortSystem() {
  PortSystem system;
  system.openPpdev = [](const std::string& device) { return std::make_unique<PpdevPort>(device); };
  return system;
}

PortChoice choosePort(const std::string& spec, const PortSystem& system) {
  if (spec == "sim") return simulated();
  if (spec.rfind("sim:backlash=", 0) == 0) {
    // The simulated board with a table that lags STEPS steps after each reversal.
    const std::string steps = spec.substr(13);
    // The whole text must be a number: "12x" stops before the end, an empty text sets ec, and "-5"
    // parses but fails the range test.
    long n = -1;
    const auto [end, ec] = std::from_chars(steps.data(), steps.data() + steps.size(), n);
    if (ec != std::errc() || end != steps.data() + steps.size() || n < 0 || n > 100000)
      throw std::runtime_error("talverno: --port=sim:backlash=STEPS takes a whole number of steps from 0 to 100000.");
    return simulated("", n);
  }
  if (spec == "auto") return automatic(system);
  if (spec == "ppdev" || spec.rfind("ppdev:", 0) == 0)
    return ppdev(system, spec == "ppdev" ? (system.devices / "parport0").string() : spec.substr(6));
  PortChoice c;
  if (spec.rfind("io:", 0) == 0) {
    std::size_t used = 0;
    unsigned long address = 0;
    try {
      // Base 0 takes the base from the prefix: 0x378 and 888 are the same address, while a leading
      // 0 means octal. `used` must then cover all that follows "io:", so "0x378z" is refused with
      // 5 of 6 characters read.
      address = std::stoul(spec.substr(3), &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != spec.size() - 3) throw std::runtime_error("talverno: --port=io:ADDRESS needs a number such as 0x378");
    c.device = std::make_unique<IoPort>(static_cast<unsigned>(address));
    // The address goes through 16 unsigned bits into the signed type of `discovery`, so 0xE010
    // comes out as -8176 with the same bit pattern.
    c.discovery = [address] { return static_cast<std::int16_t>(static_cast<std::uint16_t>(address)); };
    c.name = spec;
    return c;
  }
  if (spec.rfind("gpio:", 0) == 0) {
    c.device = std::make_unique<GpioPort>(spec.substr(5));
    c.discovery = [] { return std::int16_t{0}; };
    c.name = spec;
    return c;
  }
  throw std::runtime_error("talverno: unknown port '" + spec + "'. Use auto, sim, ppdev[:DEVICE], io:ADDRESS or gpio:CHIP:EN,DIR,HALF,CLK.");
}

}  // namespace talverno::platform
