// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Direct port I/O at a given address (needs the I/O privilege; never 0).
#include <cstdint>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

class IoPort : public PortDevice {
 public:
  // Throws std::runtime_error when the address is 0 or access is refused.
  explicit IoPort(unsigned address);
  void write(std::uint8_t byte) override;
  bool simulated() const override { return false; }
  // The status lines, from the status register at the address after the data's.
  std::optional<bool> inputLevel(const SignalLine& line) override;

 private:
  unsigned address_;
};

}  // namespace talverno::platform
