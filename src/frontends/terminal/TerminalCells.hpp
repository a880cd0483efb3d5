// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// What the terminal shows in one character cell: the text, or on the
// graphics display a braille pattern of the picture where no text stands.
#include <cstdint>
#include <string>
#include <vector>

#include "console/Frame.hpp"

namespace talverno::platform {

struct TerminalCell {
  char32_t ch = U' ';
  int fg = 7;  // 0-15 as the console's colours; 16 + c blinking
  int bg = 0;
};

TerminalCell terminalCell(const console::Frame& frame, int row, int column);

// The grid's rows shown on a terminal of `lines` lines, top to bottom. With
// fewer lines than rows, the last line keeps the lowest written row (the key
// legend), on the graphics display the line above it the next written row
// (the prompt), and the others are a window onto the rows above them that keeps
// `focus` (the cursor's row, or the row last written) in sight; `top`, the
// window's first row, is kept from call to call so that it moves only when
// it must.
// The lowest row with a character written (above `below`), 1 when none:
// the key legend.
int lowestWrittenRow(const console::Frame& frame, int below = 1000);
std::vector<int> windowRows(const console::Frame& frame, int lines, int focus, int& top);

// The picture reduced to fit an area of cells, its aspect kept: a braille
// dot (two across, four down a cell) stands for a square of pixels. The
// area is centred across `columns`, from the first line down.
struct PictureFit {
  int left = 0;     // the first column, 0-based
  int columns = 0;  // cells across and down
  int lines = 0;
  double pixelsPerDot = 1;
};
PictureFit fitPicture(int columns, int lines);
// The reduced picture's cell at `line`, `column` (0-based, in the terminal),
// blank outside the picture or where nothing is drawn.
TerminalCell reducedPictureCell(const console::Frame& frame, const PictureFit& fit, int line, int column);
// Whether a text cell leaves the picture behind it in view.
bool cellIsBlank(const console::Cell& cell);

// An ASCII stand-in for a terminal without a UTF-8 locale: è as e, lines as
// - | +, arrows as ^ v < >, the picture's braille cells as # or .
char asciiStandIn(char32_t ch);

// The key text for a curses key: `isKeyCode` when wget_wch said KEY_CODE_YES.
// "" for keys the program does not know.
std::string keyOfCurses(bool isKeyCode, std::uint32_t code);

}  // namespace talverno::platform
