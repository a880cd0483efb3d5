// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/port/GpioPort.hpp"

#include "console/Failure.hpp"

#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace talverno::platform {

GpioSpec parseGpioSpec(const std::string& spec) {
  // The last colon divides chip and lines, so a chip path may itself contain colons.
  // gpiochip0:17,27,22,23 gives /dev/gpiochip0 and the offsets 17, 27, 22, 23.
  const std::size_t colon = spec.rfind(':');
  if (colon == std::string::npos || colon == 0)
    throw std::runtime_error("talverno: --port=gpio:CHIP:EN,DIR,HALF,CLK, for example gpio:gpiochip0:17,27,22,23");
  GpioSpec g;
  g.chip = spec.substr(0, colon);
  if (g.chip.find('/') == std::string::npos) g.chip = "/dev/" + g.chip;
  std::size_t pos = colon + 1;
  for (int i = 0; i < 4; ++i) {
    std::size_t used = 0;
    unsigned long v = 0;
    try {
      v = std::stoul(spec.substr(pos), &used, 10);
    } catch (const std::exception&) {
      used = 0;
    }
    pos += used;
    const bool last = i == 3;
    // After each of the first three numbers a comma must follow, and the fourth must reach the end
    // of the text; "17,27,22" and "17,27,22,23,5" are both refused.
    if (used == 0 || (!last && (pos >= spec.size() || spec[pos] != ',')) || (last && pos != spec.size()))
      throw std::runtime_error("talverno: --port=gpio needs four line numbers: EN,DIR,HALF,CLK");
    g.offsets[static_cast<std::size_t>(i)] = static_cast<unsigned>(v);
    ++pos;
  }
  return g;
}

GpioPort::GpioPort(const std::string& spec) {
  const GpioSpec g = parseGpioSpec(spec);
  const int chip = open(g.chip.c_str(), O_RDWR | O_CLOEXEC);
  if (chip < 0) {
    const int err = errno;
    throw std::runtime_error("talverno: cannot open " + g.chip + ": " + std::strerror(err) +
                             (err == EACCES ? ". Add your user to the group that owns it (often gpio)." : "."));
  }
  gpio_v2_line_request req;
  // The kernel refuses a request whose padding is not zero, and the zeros also end the consumer
  // name.
  std::memset(&req, 0, sizeof req);
  // The order of the request is what ties a line to its bit: write() addresses lines by their
  // index here, not by their offset on the chip.
  for (std::size_t i = 0; i < 4; ++i) req.offsets[i] = g.offsets[i];
  req.num_lines = 4;
  req.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
  std::strncpy(req.consumer, "talverno", sizeof req.consumer - 1);
  const int rc = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &req);
  // Saved before close(), which may change errno. The chip itself is no longer needed, as the
  // granted lines have a descriptor of their own.
  const int err = errno;
  close(chip);
  if (rc != 0)
    throw std::runtime_error("talverno: cannot take the GPIO lines of " + g.chip + ": " + std::strerror(err) +
                             (err == EBUSY ? ". Another program or driver uses them." : ". Check the line numbers."));
  lineFd_ = req.fd;
}

GpioPort::~GpioPort() {
  // Closing this descriptor gives the lines back to the kernel.
  if (lineFd_ >= 0) close(lineFd_);
}

void GpioPort::write(std::uint8_t byte) {
  gpio_v2_line_values values;
  values.bits = byte & 0x0F;  // line i carries bit i of the port byte
  // The mask names the lines to set, here all four in one call; 0x09 raises EN and CLK and lowers
  // DIR and HALF.
  values.mask = 0x0F;
  if (ioctl(lineFd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values) != 0)
    throw console::RuntimeFailure(std::string("cannot set the GPIO lines: ") + std::strerror(errno));
}

}  // namespace talverno::platform
