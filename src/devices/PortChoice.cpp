// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/PortChoice.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <optional>
#include <system_error>
#include <vector>

#include "console/Translate.hpp"
#include "devices/GpioPort.hpp"
#include "devices/GrblBoard.hpp"
#include "devices/IoPort.hpp"
#include "devices/PortDiscovery.hpp"
#include "devices/PpdevPort.hpp"
#include "devices/SimPort.hpp"

namespace talverno::platform {
namespace {

namespace fs = std::filesystem;

// The names parportN under a folder, in the order of N.
std::vector<std::string> parportNames(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  // The error code overloads keep a missing or unreadable folder from throwing: the loop ends and
  // the names found so far, perhaps none, are returned. automatic() relies on this to tell that a
  // machine has no port.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind("parport", 0) == 0 && name.size() > 7 &&
        std::all_of(name.begin() + 7, name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      names.push_back(name);
  }
  // Sorted by number because plain text order would put parport10 before parport2. The filter
  // above guarantees digits from the eighth character on.
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return std::stoi(a.substr(7)) < std::stoi(b.substr(7)); });
  return names;
}

// Only the path is worked out here. The returned function holds its own copy and reads the file
// each time it is called, so it may outlive the PortSystem.
std::function<std::int16_t()> addressOf(const PortSystem& system, const std::string& device) {
  const fs::path file = system.procPorts / fs::path(device).filename() / "base-addr";
  return [file] { return baseAddressFrom(file); };
}

// system.openPpdev must be set, as realPortSystem() does; a default PortSystem leaves it empty.
PortChoice ppdev(const PortSystem& system, const std::string& device) {
  PortChoice c;
  try {
    // Any runtime error from opening becomes PortUnavailable, the one type automatic() catches to
    // go on to the next node.
    c.device = system.openPpdev(device);
  } catch (const std::runtime_error& e) {
    throw PortUnavailable(std::string(e.what()) + "\nOr start with --port=sim to use the simulated board.");
  }
  c.discovery = addressOf(system, device);
  c.name = device;
  return c;
}

PortChoice simulated(std::string notice = "", const SimFaults& faults = {}) {
  PortChoice c;
  auto sim = std::make_unique<SimPort>(faults);
  // The plain pointer is taken before ownership moves into c.device. Both name the same object, so
  // board is valid only as long as device lives.
  c.board = sim.get();
  c.device = std::move(sim);
  c.discovery = [] { return std::int16_t{0}; };
  c.name = console::N_("motore simulato");
  c.notice = std::move(notice);
  return c;
}

// Simulation is chosen only when both folders are empty. A port listed under procPorts without a
// device node is an error, so a machine with real hardware never falls back silently to a
// simulated motor.
PortChoice automatic(const PortSystem& system) {
  const std::vector<std::string> nodes = parportNames(system.devices), ports = parportNames(system.procPorts);
  if (nodes.empty() && ports.empty())
    return simulated("talverno: this machine has no parallel port: the motor is simulated.");
  if (nodes.empty())
    throw PortUnavailable(
        "talverno: the parallel port " + ports.front() + " has no device node " +
        (system.devices / ports.front()).string() +
        ": the ppdev module is not loaded. Run 'modprobe ppdev' as root, and add a line ppdev to "
        "a file in /etc/modules-load.d/ to load it at every boot.\nOr start with --port=sim to use the "
        "simulated board.");
  std::string firstFailure;
  for (const std::string& node : nodes) {
    try {
      return ppdev(system, (system.devices / node).string());
    } catch (const PortUnavailable& e) {
      // Later nodes are still tried, but if all fail the message reported is that of the lowest
      // numbered one.
      if (firstFailure.empty()) firstFailure = e.what();
    }
  }
  throw PortUnavailable(firstFailure);
}

}  // namespace

PortSystem realPortSystem() {
  PortSystem system;
  system.openPpdev = [](const std::string& device) { return std::make_unique<PpdevPort>(device); };
  return system;
}

std::optional<unsigned> ioPortAddress(const std::string& text) {
  // std::stoul would skip leading blanks and accept a minus sign, wrapping the value round, so the
  // first character must be a digit.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;  // no sign, no blank
  std::size_t used = 0;
  unsigned long address = 0;
  try {
    // Base 0 lets the prefix decide: "0x378" and "888" both give 888. A number too big for
    // unsigned long throws and ends as nullopt.
    address = std::stoul(text, &used, 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // used counts the characters read, so trailing text is refused: "0x378z" stops at 5 of 6.
  if (used != text.size() || address == 0 || address > 0xFFFE) return std::nullopt;
  return static_cast<unsigned>(address);
}

PortChoice choosePort(const std::string& spec, const PortSystem& system) {
  if (spec == "sim") return simulated();
  if (spec.rfind("sim:", 0) == 0) {
    // The simulated board with faults: a table that lags STEPS steps after
    // each reversal, and/or one that misses STEPS steps during the MOVE-th
    // move; and a reference sensor STEPS wide either side of the start.
    const char* usage =
        "talverno: --port=sim:backlash=STEPS,slip=STEPS@MOVE,sensor=STEPS takes whole numbers (steps 0 to 100000, "
        "moves from 1), any of the parts alone or together, separated by commas.";
    SimFaults faults;
    bool sensorGiven = false;
    // Reads a whole number from lowest to 100000. The end check refuses leftovers such as "12x",
    // and from_chars itself takes no blank or plus sign.
    auto whole = [&](const std::string& text, long lowest) {
      long n = -1;
      const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (text.empty() || ec != std::errc() || end != text.data() + text.size() || n < lowest || n > 100000)
        throw std::runtime_error(usage);
      return n;
    };
    std::string rest = spec.substr(4);
    // Takes one comma-separated part per turn. An empty part, as in "sim:,slip=5@3", matches no
    // branch and gets the usage error.
    while (!rest.empty()) {
      const std::size_t comma = rest.find(',');
      const std::string part = rest.substr(0, comma);
      rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
      if (part.rfind("backlash=", 0) == 0 && !faults.backlashSteps) {
        faults.backlashSteps = whole(part.substr(9), 0);
      } else if (part.rfind("slip=", 0) == 0 && faults.slipMove == 0 && part.find('@') != std::string::npos) {
        // For "slip=5@3" the '@' is at index 6, so the steps are "5" and the move is "3". Moves
        // start at 1, which leaves slipMove 0 free to mean that no slip was given.
        const std::size_t at = part.find('@');
        faults.slipSteps = whole(part.substr(5, at - 5), 0);
        faults.slipMove = whole(part.substr(at + 1), 1);
      } else if (part.rfind("sensor=", 0) == 0 && !sensorGiven) {
        faults.sensorSteps = whole(part.substr(7), 0);
        // A flag of its own, since 0 is a valid sensor width and the value cannot show whether the
        // part was given.
        sensorGiven = true;
      } else {
        throw std::runtime_error(usage);
      }
      // A trailing comma leaves rest empty and would otherwise end the loop unnoticed.
      if (comma != std::string::npos && rest.empty()) throw std::runtime_error(usage);
    }
    // Also catches a bare "sim:", for which the loop never runs.
    if (!faults.backlashSteps && faults.slipMove == 0 && !sensorGiven) throw std::runtime_error(usage);
    return simulated("", faults);
  }
  if (spec == "auto") return automatic(system);
  // parseGrblSpec throws for a malformed grbl value and returns nullopt for other kinds, which
  // then fall through to the tests below.
  if (const auto grbl = parseGrblSpec(spec)) {
    // The firmware reset, its banner, version and settings checked: a
    // device that is missing, silent, not grbl or in alarm does not start.
    PortChoice c;
    // Both grbl exceptions are turned into PortUnavailable, so callers handle an unusable board
    // like an unusable parallel port.
    try {
      c.device = std::make_unique<GrblBoard>(*grbl);
    } catch (const GrblUnavailable& e) {
      throw PortUnavailable(e.what());
    } catch (const GrblRefused& e) {
      throw PortUnavailable(std::string(e.what()) + ".");
    }
    c.discovery = [] { return std::int16_t{0}; };
    c.name = "grbl " + grbl->device;
    return c;
  }
  if (spec == "ppdev" || spec.rfind("ppdev:", 0) == 0)
    return ppdev(system, spec == "ppdev" ? (system.devices / "parport0").string() : spec.substr(6));
  PortChoice c;
  if (spec.rfind("io:", 0) == 0) {
    const auto address = ioPortAddress(spec.substr(3));
    if (!address)
      throw std::runtime_error("talverno: --port=io:ADDRESS needs an address from 1 to 0xFFFE, such as 0x378");
    c.device = std::make_unique<IoPort>(*address);
    // The cast keeps the 16-bit pattern, so addresses above 0x7FFF come out negative: 0xFFFE
    // becomes -2.
    c.discovery = [a = *address] { return static_cast<std::int16_t>(static_cast<std::uint16_t>(a)); };
    c.name = spec;
    return c;
  }
  if (spec.rfind("gpio:", 0) == 0) {
    c.device = std::make_unique<GpioPort>(spec.substr(5));
    c.discovery = [] { return std::int16_t{0}; };
    c.name = spec;
    return c;
  }
  throw std::runtime_error("talverno: unknown port '" + spec +
                           "'. Use auto, sim, ppdev[:DEVICE], io:ADDRESS, gpio:CHIP:EN,DIR,HALF,CLK or grbl:DEVICE.");
}

std::filesystem::path portLockFile(const std::string& spec) {
  std::string key;
  if (spec.rfind("io:", 0) == 0) {
    // One lock an address, however it is written; none for a port that
    // will be refused.
    const auto address = ioPortAddress(spec.substr(3));
    if (!address) return {};
    char hex[16];
    // Formatting the parsed number gives "io:888" and "io:0x378" the same key, io-0x378, so two
    // programs cannot hold one address under two spellings.
    std::snprintf(hex, sizeof hex, "io-0x%x", *address);
    key = hex;
  } else if (spec.rfind("gpio:", 0) == 0)
    key = "gpio-" + std::filesystem::path(spec.substr(5, spec.find(':', 5) - 5)).filename().string();
  else
    return {};
  // The key must stay a single file name, so slashes, blanks and control characters become
  // underscores. The unsigned cast keeps bytes above 127 from counting as negative and being
  // replaced.
  for (char& c : key)
    if (c == '/' || static_cast<unsigned char>(c) < 33) c = '_';
  return std::filesystem::path("/run/lock") / ("talverno-" + key + ".lock");
}

}  // namespace talverno::platform
