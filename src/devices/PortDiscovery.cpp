// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/PortDiscovery.hpp"

#include <fstream>

namespace talverno::platform {

std::int16_t baseAddressFrom(const std::filesystem::path& file) {
  std::ifstream in(file);
  long address = 0;
  if (!(in >> address) || address <= 0 || address > 0xFFFF) return 0;
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(address));  // the 16-bit word, as signed
}

}  // namespace talverno::platform
