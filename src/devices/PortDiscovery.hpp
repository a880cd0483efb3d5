// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <cstdint>
#include <filesystem>

namespace talverno::platform {

// The base address in a port's base-addr file (the kernel's
// /proc/sys/dev/parport/parportN/base-addr, its first number), as the
// 16-bit word; 0 when there is none.
std::int16_t baseAddressFrom(const std::filesystem::path& file);

}  // namespace talverno::platform
