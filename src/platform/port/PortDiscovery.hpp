// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>

namespace talverno::platform {

// The base address of the first parallel port, from
// /proc/sys/dev/parport/parport0/base-addr; 0 when there is none.
std::int16_t parport0BaseAddress();
std::int16_t baseAddressFrom(const std::filesystem::path& file);

}  // namespace talverno::platform
