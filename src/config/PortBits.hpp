// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every line of the printer port the program uses, in one place: the data
// register's bits (the L297 board's four, then four free outputs), the
// status register's five inputs, and the DB-25 pin of each.
#include <cstdint>

namespace talverno::port_bits {

// Data bits 0 to 3: the board.
inline constexpr std::uint8_t kEnable = 1;     // bit 0: board enabled
inline constexpr std::uint8_t kClockwise = 2;  // bit 1: direction, set = clockwise
inline constexpr std::uint8_t kHalfStep = 4;   // bit 2: half/full, set = half step
inline constexpr std::uint8_t kClock = 8;      // bit 3: step clock, the L297 steps on its rising edge
inline constexpr std::uint8_t kIdle = 0;       // every line low: the board disabled
inline constexpr std::uint8_t kBoardLines = 0x0F;

// Data bits 4 to 7: free outputs (d4 to d7) for the board's other lines.
inline constexpr int kFirstFreeDataBit = 4;
inline constexpr int kLastDataBit = 7;
// The DB-25 pin of a data bit: D0 is pin 2.
constexpr int dataPin(int bit) { return 2 + bit; }

// The status register's inputs, by the names the settings give them.
struct StatusInput {
  const char* name;
  int bit;        // in the status register
  int pin;        // on the DB-25
  bool inverted;  // the register reads the inverse of the pin (BUSY)
};
inline constexpr StatusInput kStatusInputs[] = {
    {"ack", 6, 10, false},    {"busy", 7, 11, true},   {"paper-out", 5, 12, false},
    {"select", 4, 13, false}, {"error", 3, 15, false},
};

// The byte is the plain sum of the contributions.
constexpr std::uint8_t portByte(int enable, int direction, int halfStep, int clock) {
  return static_cast<std::uint8_t>((enable + direction + halfStep + clock) & kBoardLines);
}

}  // namespace talverno::port_bits
