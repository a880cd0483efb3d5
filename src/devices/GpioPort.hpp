// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The four board lines on GPIO lines of a single-board computer, through the
// Linux GPIO character device (/dev/gpiochipN).
#include <linux/gpio.h>

#include <array>
#include <map>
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
  // A GPIO line of the same chip, requested on first use: an input with the
  // kernel's 20 ms debounce where it has one, or an output that starts low.
  std::optional<bool> inputLevel(const SignalLine& line) override;
  bool setOutput(const SignalLine& line, bool level) override;

 private:
  int requestLine(const SignalLine& line, bool output);
  std::string chip_;
  std::array<unsigned, 4> boardLines_{};
  int lineFd_ = -1;
  std::map<int, int> otherLines_;  // offset -> line request fd
};

// The request for one more line: an input (with a debounce period, in
// microseconds, 0 for none) or an output starting low.
void fillLineRequest(gpio_v2_line_request& req, unsigned offset, bool output, unsigned debounceMicroseconds);

// The chip path and the four offsets of a spec; throws std::runtime_error.
struct GpioSpec {
  std::string chip;
  std::array<unsigned, 4> offsets{};
};
GpioSpec parseGpioSpec(const std::string& spec);

}  // namespace talverno::platform
