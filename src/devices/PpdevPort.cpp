// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/PpdevPort.hpp"

#include <fcntl.h>
#include <linux/parport.h>
#include <linux/ppdev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "console/Failure.hpp"

namespace talverno::platform {

// Drives a parallel port through ppdev. The constructor opens the node, claims the port and sets
// its direction, write and inputLevel then each issue one ioctl on the shared descriptor fd_, and
// the destructor releases the port before closing it. A setup failure becomes a std::runtime_error
// whose advice is picked from errno here, while a failure during use becomes a
// console::RuntimeFailure.
std::string ppdevFailureMessage(const std::string& device, int error, const char* step) {
  std::string m = "talverno: cannot " + std::string(step) + " " + device + ": " + std::strerror(error) + ". ";
  switch (error) {
    case ENOENT:
      return m + "The ppdev module is not loaded: run 'modprobe ppdev' as root.";
    case EACCES:
    case EPERM:
      return m + "Permission denied: add your user to the group lp ('adduser $USER lp') and log in again.";
    case ENXIO:
    case ENODEV:
      return m +
             "No parallel port is behind this node, or another driver holds it (for example the lp printer driver: "
             "'rmmod lp').";
    case EBUSY:
      return m + "Another program is using the port.";
    default:
      return m + "Check the device name given with --port=ppdev:DEVICE.";
  }
}

PpdevPort::PpdevPort(const std::string& device) {
  fd_ = open(device.c_str(), O_RDWR | O_CLOEXEC);
  if (fd_ < 0) throw std::runtime_error(ppdevFailureMessage(device, errno, "open"));
  auto fail = [&](const char* step) {
    // errno is saved first because close may overwrite it. The descriptor is closed here since a
    // constructor that throws never reaches the destructor.
    int err = errno;
    close(fd_);
    fd_ = -1;
    throw std::runtime_error(ppdevFailureMessage(device, err, step));
  };
  // Exclusive use has to be asked for before PPCLAIM, since ppdev applies it when the port is
  // claimed.
  if (ioctl(fd_, PPEXCL) != 0) fail("take exclusive use of");
  if (ioctl(fd_, PPCLAIM) != 0) fail("claim");
  // For PPDATADIR zero is the forward direction, computer to device; non-zero would turn the data
  // lines into inputs.
  int forward = 0;
  if (ioctl(fd_, PPDATADIR, &forward) != 0) fail("set the data lines of");
}

PpdevPort::~PpdevPort() {
  if (fd_ >= 0) {
    ioctl(fd_, PPRELEASE);
    close(fd_);
  }
}

void PpdevPort::write(std::uint8_t byte) {
  unsigned char b = byte;
  // A port that went away (a card removed, the driver unloaded) can no
  // longer move the motor: the run must not go on as if it did.
  if (ioctl(fd_, PPWDATA, &b) != 0)
    throw console::RuntimeFailure(std::string("cannot write to the parallel port: ") + std::strerror(errno));
}

std::optional<bool> PpdevPort::inputLevel(const SignalLine& line) {
  // Only status lines are read; any other kind gives nullopt without touching the port.
  if (line.kind != SignalLine::Kind::Status) return std::nullopt;
  unsigned char status = 0;
  if (ioctl(fd_, PPRSTATUS, &status) != 0)
    throw console::RuntimeFailure(std::string("cannot read the parallel port's status lines: ") + std::strerror(errno));
  // BUSY reads inverted in the register: the level at the pin is its inverse.
  const bool bit = (status >> line.number) & 1;
  return line.inverted ? !bit : bit;
}

}  // namespace talverno::platform
