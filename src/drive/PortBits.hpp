// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The data lines of the printer port as the L297 board reads them.
#include <cstdint>

namespace talverno::port_bits {

inline constexpr std::uint8_t kEnable = 1;     // bit 0: board enabled
inline constexpr std::uint8_t kClockwise = 2;  // bit 1: direction, set = clockwise
inline constexpr std::uint8_t kHalfStep = 4;   // bit 2: half/full, set = half step
inline constexpr std::uint8_t kClock = 8;      // bit 3: step clock, the L297 steps on its rising edge
inline constexpr std::uint8_t kIdle = 0;       // every line low: the board disabled

// The byte is the plain sum of the contributions.
constexpr std::uint8_t portByte(int enable, int direction, int halfStep, int clock) {
  return static_cast<std::uint8_t>((enable + direction + halfStep + clock) & 0x0F);
}

}  // namespace talverno::port_bits
