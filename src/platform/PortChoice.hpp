// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The port device named by --port, and how its address is found.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

struct PortChoice {
  std::unique_ptr<PortDevice> device;
  std::function<std::int16_t()> discovery;  // the address shown on the calibration screen
};

// auto: ppdev on the first /dev/parportN that opens, else sim. Throws
// std::runtime_error with a plain message for a device that cannot be used.
PortChoice choosePort(const std::string& spec);

}  // namespace talverno::platform
