// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A Linux parallel port through ppdev (/dev/parportN).
#include <string>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

class PpdevPort : public PortDevice {
 public:
  // Opens, takes exclusive use, claims the port and sets the data lines to
  // output. Throws std::runtime_error with a message that says what to do.
  explicit PpdevPort(const std::string& device);
  ~PpdevPort() override;
  PpdevPort(const PpdevPort&) = delete;
  PpdevPort& operator=(const PpdevPort&) = delete;
  void write(std::uint8_t byte) override;
  bool simulated() const override { return false; }
  // The status lines, from the status register (PPRSTATUS).
  std::optional<bool> inputLevel(const SignalLine& line) override;

 private:
  int fd_ = -1;
};

// The message for a failure to open or claim a ppdev device (errno value).
std::string ppdevFailureMessage(const std::string& device, int error, const char* step);

}  // namespace talverno::platform
