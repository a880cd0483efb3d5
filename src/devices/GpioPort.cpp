// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/GpioPort.hpp"

#include <fcntl.h>
#include <linux/gpio.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "config/PortBits.hpp"
#include "console/Failure.hpp"

namespace talverno::platform {

// Drives GPIO lines through the kernel's character device. A spec text is parsed into a chip path
// and four offsets; the constructor takes those four lines in one request, and each port byte then
// sets them with one call. Further signal lines of the same chip are requested one by one at first
// use, and their descriptors are kept in a map until the destructor closes them. A signal that
// names one of the four board lines is refused.
GpioSpec parseGpioSpec(const std::string& spec) {
  // The last colon separates the two parts, so a chip path may hold colons itself.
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
      // No number, or one too large, counts as nothing read and falls into the check below.
      used = 0;
    }
    pos += used;
    const bool last = i == 3;
    // A comma must follow the first three numbers and the text must end after the fourth: in
    // "17,27,22,23" the first read uses 2 characters and stops at the comma.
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
  // The kernel wants the unused fields of the request to be zero.
  std::memset(&req, 0, sizeof req);
  for (std::size_t i = 0; i < 4; ++i) req.offsets[i] = g.offsets[i];
  req.num_lines = 4;
  req.config.flags = GPIO_V2_LINE_FLAG_OUTPUT;
  std::strncpy(req.consumer, "talverno", sizeof req.consumer - 1);
  const int rc = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &req);
  // Kept before close(), which may change errno.
  const int err = errno;
  close(chip);
  if (rc != 0)
    throw std::runtime_error("talverno: cannot take the GPIO lines of " + g.chip + ": " + std::strerror(err) +
                             (err == EBUSY ? ". Another program or driver uses them." : ". Check the line numbers."));
  // The line request has its own descriptor, which outlives the chip's closed one.
  lineFd_ = req.fd;
  chip_ = g.chip;
  boardLines_ = g.offsets;
}

void fillLineRequest(gpio_v2_line_request& req, unsigned offset, bool output, unsigned debounceMicroseconds) {
  std::memset(&req, 0, sizeof req);
  req.offsets[0] = offset;
  req.num_lines = 1;
  req.config.flags = output ? GPIO_V2_LINE_FLAG_OUTPUT : GPIO_V2_LINE_FLAG_INPUT;
  if (!output && debounceMicroseconds > 0) {
    req.config.num_attrs = 1;
    req.config.attrs[0].mask = 1;  // the request's one line
    req.config.attrs[0].attr.id = GPIO_V2_LINE_ATTR_ID_DEBOUNCE;
    req.config.attrs[0].attr.debounce_period_us = debounceMicroseconds;
  }
  std::strncpy(req.consumer, "talverno", sizeof req.consumer - 1);
}

int GpioPort::requestLine(const SignalLine& line, bool output) {
  if (const auto found = otherLines_.find(line.number); found != otherLines_.end()) return found->second;
  // Those lines are already held by this object; the kernel would only answer busy, so the clash
  // is named here.
  for (unsigned board : boardLines_)
    if (static_cast<int>(board) == line.number)
      throw console::RuntimeFailure(line.name + " is one of the board's four lines on " + chip_ +
                                    ": give the signal another line in the configuration's .ini file");
  const int chip = open(chip_.c_str(), O_RDWR | O_CLOEXEC);
  if (chip < 0) throw console::RuntimeFailure("cannot open " + chip_ + ": " + std::strerror(errno));
  gpio_v2_line_request req;
  fillLineRequest(req, static_cast<unsigned>(line.number), output, 20000);
  int rc = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &req);
  if (rc != 0 && !output && errno == EINVAL) {
    // A chip without debounce: the program's own 20 ms test does it.
    fillLineRequest(req, static_cast<unsigned>(line.number), output, 0);
    rc = ioctl(chip, GPIO_V2_GET_LINE_IOCTL, &req);
  }
  const int err = errno;
  close(chip);
  if (rc != 0) throw console::RuntimeFailure("cannot take " + line.name + " of " + chip_ + ": " + std::strerror(err));
  // Stored only on success, so a failed request is tried again at the next call.
  otherLines_[line.number] = req.fd;
  return req.fd;
}

std::optional<bool> GpioPort::inputLevel(const SignalLine& line) {
  // Another kind of signal is not this port's: the empty answer differs from a low level, which is
  // false.
  if (line.kind != SignalLine::Kind::Gpio) return std::nullopt;
  gpio_v2_line_values values;
  values.bits = 0;
  values.mask = 1;
  if (ioctl(requestLine(line, false), GPIO_V2_LINE_GET_VALUES_IOCTL, &values) != 0)
    throw console::RuntimeFailure("cannot read " + line.name + ": " + std::strerror(errno));
  return (values.bits & 1) != 0;
}

bool GpioPort::setOutput(const SignalLine& line, bool level) {
  // False means not handled here; a failed call throws instead.
  if (line.kind != SignalLine::Kind::Gpio) return false;
  gpio_v2_line_values values;
  values.bits = level ? 1 : 0;
  values.mask = 1;
  if (ioctl(requestLine(line, true), GPIO_V2_LINE_SET_VALUES_IOCTL, &values) != 0)
    throw console::RuntimeFailure("cannot set " + line.name + ": " + std::strerror(errno));
  return true;
}

GpioPort::~GpioPort() {
  // Released lines go back to the kernel; an output is set low first.
  for (const auto& [offset, fd] : otherLines_) {
    gpio_v2_line_values values;
    values.bits = 0;
    values.mask = 1;
    ioctl(fd, GPIO_V2_LINE_SET_VALUES_IOCTL, &values);  // an input refuses it, harmlessly
    close(fd);
  }
  if (lineFd_ >= 0) close(lineFd_);
}

void GpioPort::write(std::uint8_t byte) {
  gpio_v2_line_values values;
  values.bits = byte & port_bits::kBoardLines;  // line i carries bit i of the port byte
  values.mask = port_bits::kBoardLines;
  if (ioctl(lineFd_, GPIO_V2_LINE_SET_VALUES_IOCTL, &values) != 0)
    throw console::RuntimeFailure(std::string("cannot set the GPIO lines: ") + std::strerror(errno));
}

}  // namespace talverno::platform
