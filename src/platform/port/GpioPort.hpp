// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The four board lines on GPIO lines of a single-board computer, through the
// Linux GPIO character device (/dev/gpiochipN).
#include <array>
#include <string>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

class GpioPort : public PortDevice {
 public:
  // `spec` is "CHIP:EN,DIR,HALF,CLK", the chip as gpiochipN or a path and the
  // four line offsets in the order of the port bits. Throws std::runtime_error
  // with a message that says what to do.
  explicit GpioPort(const std::string& spec);
  ~GpioPort() override;
  GpioPort(const GpioPort&) = delete;
  GpioPort& operator=(const GpioPort&) = delete;
  void write(std::uint8_t byte) override;
  bool simulated() const override { return false; }

 private:
  int lineFd_ = -1;
};

// The chip path and the four offsets of a spec; throws std::runtime_error.
struct GpioSpec {
  std::string chip;
  std::array<unsigned, 4> offsets{};
};
GpioSpec parseGpioSpec(const std::string& spec);

}  // namespace talverno::platform
