// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/TextScreen.hpp"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "console/Font.hpp"

namespace talverno::console {

// Keeps a character grid in a shared frame and, on the graphics display, the matching pixels. Text
// goes through one character at a time: a wrap left over from the last one is made first, then the
// cell is stored and painted. Cursor, window and colours live here, while cells and pixels live in
// the frame. A change of picture or cursor is published by copying the cursor into the frame and
// raising its version; the private drawing steps leave that to their callers.
void TextScreen::touch() {
  frame_.cursorRow = row_;
  frame_.cursorColumn = std::min(column_, kColumns);
  ++frame_.version;
}

void TextScreen::paintCell(int row, int column) {
  if (frame_.display != Display::Graphics) return;
  const Cell& c = frame_.cell(row, column);
  const int h = frame_.cellHeight();
  const std::uint8_t* glyph = glyphRows(c.ch, h);
  // Rows and columns count from 1, pixels from 0: with cells 16 high, row 2, column 3 starts at x
  // 16, y 16.
  const int x0 = (column - 1) * 8, y0 = (row - 1) * h;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < 8; ++x) frame_.pixel(x0 + x, y0 + y) = (glyph[y] & (0x80 >> x)) ? (c.fg & 15) : c.bg;
}

void TextScreen::blankRow(int row) {
  for (int c = 1; c <= kColumns; ++c) frame_.cell(row, c) = Cell{' ', fg_, bg_};
  if (frame_.display == Display::Graphics) {
    const int h = frame_.cellHeight();
    // Needs one byte a pixel and picture lines stored end to end, so that one fill covers the
    // whole text row.
    std::memset(&frame_.pixel(0, (row - 1) * h), bg_, static_cast<std::size_t>(kPixelWidth * h));
  }
}

void TextScreen::clear() {
  for (int r = top_; r <= bottom_; ++r) blankRow(r);
  row_ = top_;
  column_ = 1;
  touch();
}

void TextScreen::moveTo(int row, int column) {
  // The bounds are the screen's, not the window's, so the cursor may be placed above or below the
  // text window.
  if (row < 1 || row > frame_.rows || column < 1 || column > kColumns)
    throw std::logic_error("cursor position outside the screen: row " + std::to_string(row) + ", column " +
                           std::to_string(column));
  row_ = row;
  column_ = column;
  touch();
}

void TextScreen::scrollWindow() {
  // Going downwards, each row is read before it is overwritten.
  for (int r = top_; r < bottom_; ++r)
    for (int c = 1; c <= kColumns; ++c) frame_.cell(r, c) = frame_.cell(r + 1, c);
  if (frame_.display == Display::Graphics && bottom_ > top_) {
    const int h = frame_.cellHeight();
    // Source and target overlap, hence memmove; a window of rows 2 to 5 moves three rows of pixels
    // up by one.
    std::memmove(&frame_.pixel(0, (top_ - 1) * h), &frame_.pixel(0, top_ * h),
                 static_cast<std::size_t>(kPixelWidth * h * (bottom_ - top_)));
  }
  blankRow(bottom_);
}

void TextScreen::lineEnd() {
  column_ = 1;
  // Only the window's last row scrolls; a cursor placed below the window moves down and stays on
  // the screen's last row.
  if (row_ == bottom_)
    scrollWindow();
  else if (row_ < frame_.rows)
    ++row_;
}

void TextScreen::put(std::uint8_t ch) {
  if (column_ > kColumns) lineEnd();  // the pending wrap happens only now
  frame_.cell(row_, column_) = Cell{ch, fg_, bg_};
  paintCell(row_, column_);
  ++column_;
}

void TextScreen::write(std::string_view text) {
  for (char ch : text) put(static_cast<std::uint8_t>(ch));
  touch();
}

void TextScreen::writeLine(std::string_view text) {
  write(text);
  lineEnd();
  touch();
}

void TextScreen::writeFormatted(std::string_view rowTemplate, const std::vector<RowValue>& values) {
  writeLine(formatRow(rowTemplate, values));
}

void TextScreen::setRows(int rows) {
  if (rows != 25 && rows != 30 && rows != 43 && rows != 60)
    throw std::logic_error("unsupported number of text rows: " + std::to_string(rows));
  Display display = rows == 30 || rows == 60 ? Display::Graphics : Display::Text;
  if (display == frame_.display && rows == frame_.rows) return;
  frame_.display = display;
  frame_.rows = rows;
  fg_ = display == Display::Graphics ? 15 : 7;
  bg_ = 0;
  top_ = 1;
  bottom_ = rows;
  // The whole screen is emptied here, where clear() stops at the window.
  std::fill(frame_.cells.begin(), frame_.cells.end(), Cell{' ', fg_, bg_});
  std::fill(frame_.pixels.begin(), frame_.pixels.end(), std::uint8_t{0});
  frame_.viewLeft = frame_.viewTop = 0;
  frame_.viewRight = kPixelWidth - 1;
  frame_.viewBottom = kPixelHeight - 1;
  frame_.lastX = kPixelWidth / 2;
  frame_.lastY = kPixelHeight / 2;
  row_ = column_ = 1;
  touch();
  // Told last, so that the listener finds the frame already complete.
  if (displayChanged_)
    displayChanged_(std::string(display == Display::Graphics ? "graphics " : "text ") + std::to_string(rows));
}

void TextScreen::selectText() {
  if (frame_.display == Display::Graphics) setRows(25);
}

void TextScreen::setWindow(int top, int bottom) {
  if (top < 1 || bottom > frame_.rows || top > bottom) throw std::logic_error("text window outside the screen");
  top_ = top;
  bottom_ = bottom;
  row_ = top;
  column_ = 1;
  touch();
}

void TextScreen::setWindow() { setWindow(1, frame_.rows); }

void TextScreen::setColors(int foreground, int background) {
  // Colours are masked, not rejected: foreground 33 becomes 1. Cells already written keep theirs.
  fg_ = static_cast<std::uint8_t>(foreground & 31);
  bg_ = static_cast<std::uint8_t>(background & 15);
}

void TextScreen::showCursor(bool shown) {
  if (frame_.cursorShown == shown) return;
  frame_.cursorShown = shown;
  touch();
}

}  // namespace talverno::console
