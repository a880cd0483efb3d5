// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the terminal shows in one character cell: the text, or on the
// graphics display a braille pattern of the picture where no text stands.
#include <cstdint>
#include <string>

#include "console/Frame.hpp"

namespace talverno::platform {

struct TerminalCell {
  char32_t ch = U' ';
  int fg = 7;  // 0-15 as the console's colours; 16 + c blinking
  int bg = 0;
};

TerminalCell terminalCell(const console::Frame& frame, int row, int column);

// An ASCII stand-in for a terminal without a UTF-8 locale: è as e, lines as
// - | +, arrows as ^ v < >, the picture's braille cells as # or .
char asciiStandIn(char32_t ch);

// The key text for a curses key: `isKeyCode` when wget_wch said KEY_CODE_YES.
// "" for keys the program does not know.
std::string keyOfCurses(bool isKeyCode, std::uint32_t code);

}  // namespace talverno::platform
