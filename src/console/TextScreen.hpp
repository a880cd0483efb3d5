// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The text console: text placed by row and column, line ends, a scrolling
// text window, 25/30/43/60 rows, colours. On the graphics display every
// character paints its whole 8-pixel-wide cell of the picture.
#include <functional>
#include <string_view>
#include <vector>

#include "console/Frame.hpp"
#include "console/RowTemplate.hpp"

namespace talverno::console {

class TextScreen {
 public:
  // `displayChanged` hears "text 25", "graphics 60", ... at each change.
  TextScreen(Frame& frame, std::function<void(std::string_view)> displayChanged = {})
      : frame_(frame), displayChanged_(std::move(displayChanged)) {}

  // Blank the text window and put the cursor at its top-left cell.
  void clear();
  void moveTo(int row, int column);
  // Text is CP437 bytes; the cursor stays after it (column 81 = pending wrap).
  void write(std::string_view text);
  void writeLine(std::string_view text = {});
  void writeFormatted(std::string_view rowTemplate, const std::vector<RowValue>& values);
  // 25 or 43 rows on the text display, 30 or 60 on the graphics display;
  // any change of display or rows clears the screen.
  void setRows(int rows);
  // The text display: from the graphics display this is 25 rows, cleared;
  // on the text display nothing changes.
  void selectText();
  void setWindow(int top, int bottom);
  void setWindow();
  void setColors(int foreground, int background);

  int row() const { return row_; }
  int column() const { return column_; }
  int windowTop() const { return top_; }
  int windowBottom() const { return bottom_; }
  int rows() const { return frame_.rows; }
  Display display() const { return frame_.display; }
  // Shows or hides the blinking cursor at the present position.
  void showCursor(bool shown);

 private:
  void put(std::uint8_t ch);
  void lineEnd();
  void scrollWindow();
  void blankRow(int row);
  void paintCell(int row, int column);
  void touch();

  Frame& frame_;
  std::function<void(std::string_view)> displayChanged_;
  int row_ = 1, column_ = 1;
  int top_ = 1, bottom_ = 25;
  std::uint8_t fg_ = 7, bg_ = 0;
};

}  // namespace talverno::console
