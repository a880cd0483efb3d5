// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/PortChoice.hpp"

#include <stdexcept>

#include "platform/port/GpioPort.hpp"
#include "platform/port/IoPort.hpp"
#include "platform/port/PortDiscovery.hpp"
#include "platform/port/PpdevPort.hpp"
#include "platform/port/SimPort.hpp"

namespace talverno::platform {

PortChoice choosePort(const std::string& spec) {
  PortChoice c;
  auto none = [] { return std::int16_t{0}; };
  if (spec == "sim") {
    c.device = std::make_unique<SimPort>();
    c.discovery = none;
  } else if (spec == "auto") {
    for (int n = 0; n < 4 && !c.device; ++n) {
      try {
        c.device = std::make_unique<PpdevPort>("/dev/parport" + std::to_string(n));
      } catch (const std::runtime_error&) {
        // the next port, then the simulated one
      }
    }
    if (c.device) {
      c.discovery = parport0BaseAddress;
    } else {
      c.device = std::make_unique<SimPort>();
      c.discovery = none;
    }
  } else if (spec == "ppdev" || spec.rfind("ppdev:", 0) == 0) {
    std::string dev = spec == "ppdev" ? "/dev/parport0" : spec.substr(6);
    c.device = std::make_unique<PpdevPort>(dev);
    c.discovery = parport0BaseAddress;
  } else if (spec.rfind("io:", 0) == 0) {
    std::size_t used = 0;
    unsigned long address = 0;
    try {
      address = std::stoul(spec.substr(3), &used, 0);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != spec.size() - 3) throw std::runtime_error("talverno: --port=io:ADDRESS needs a number such as 0x378");
    c.device = std::make_unique<IoPort>(static_cast<unsigned>(address));
    c.discovery = [address] { return static_cast<std::int16_t>(static_cast<std::uint16_t>(address)); };
  } else if (spec.rfind("gpio:", 0) == 0) {
    c.device = std::make_unique<GpioPort>(spec.substr(5));
    c.discovery = none;
  } else {
    throw std::runtime_error("talverno: unknown port '" + spec + "'. Use auto, sim, ppdev[:DEVICE], io:ADDRESS or gpio:CHIP:EN,DIR,HALF,CLK.");
  }
  return c;
}

}  // namespace talverno::platform
