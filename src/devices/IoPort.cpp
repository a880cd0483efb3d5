// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/IoPort.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include "devices/PortChoice.hpp"

#if defined(__x86_64__) || defined(__i386__)
#include <sys/io.h>
// Only x86 has these port instructions. Elsewhere the class still builds, but its constructor
// always throws, so the fallback branches below never run on a live object.
#define TALVERNO_HAVE_IOPORT 1
#endif

namespace talverno::platform {

IoPort::IoPort(unsigned address) : address_(address) {
  // The status register sits one above the data register, so 0xFFFE is the highest base: its
  // second port is then 0xFFFF, the last there is.
  if (address == 0 || address > 0xFFFE)
    throw std::runtime_error("talverno: the I/O address must be between 1 and 0xFFFE");
#ifdef TALVERNO_HAVE_IOPORT
  if (ioperm(address, 2, 1) != 0)  // the data register and the status register after it
    throw PortUnavailable(std::string("talverno: no access to I/O port: ") + std::strerror(errno) +
                          ". Direct port I/O needs root or CAP_SYS_RAWIO (setcap cap_sys_rawio+ep on the program); "
                          "--port=ppdev works without it.");
#else
  throw std::runtime_error("talverno: direct port I/O is not available on this processor; use --port=ppdev or gpio.");
#endif
}

void IoPort::write(std::uint8_t byte) {
#ifdef TALVERNO_HAVE_IOPORT
  outb(byte, static_cast<unsigned short>(address_));
#else
  (void)byte;
#endif
}

std::optional<bool> IoPort::inputLevel(const SignalLine& line) {
  // An empty result means the line cannot be read here, which is different from a low level.
  if (line.kind != SignalLine::Kind::Status) return std::nullopt;
#ifdef TALVERNO_HAVE_IOPORT
  const unsigned status = inb(static_cast<unsigned short>(address_ + 1));
  // With a status of 0x80 and line number 7 the bit is 1, returned as false when the line is
  // inverted.
  const bool bit = (status >> line.number) & 1;
  return line.inverted ? !bit : bit;  // BUSY reads inverted in the register
#else
  return std::nullopt;
#endif
}

}  // namespace talverno::platform
