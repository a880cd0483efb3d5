// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/division/WarningBox.hpp"

#include "console/Translate.hpp"

namespace talverno {

// Each row is composed in memory and written once from column 1; a text whose row lies outside top
// to bottom is not drawn.
void drawWarningBox(Session& s, int top, int bottom, const std::vector<BoxLine>& lines) {
  for (int r = top; r <= bottom; ++r) {
    std::string row = r == top || r == bottom ? std::string(80, '*') : "**" + std::string(76, ' ') + "**";
    for (const BoxLine& l : lines)
      if (l.row == r) {
        // Converted before it is measured: CP437 has one byte per character, so t.size() counts
        // screen columns.
        std::string t = console::trCp437(l.text);
        // Column 3 becomes index 2, just inside the left border; equal lengths keep the row at 80.
        row.replace(static_cast<std::size_t>(l.column - 1), t.size(), t);
      }
    s.text().moveTo(r, 1);
    s.text().write(row);
  }
}

void blankRows(Session& s, int top, int bottom) {
  for (int r = top; r <= bottom; ++r) {
    s.text().moveTo(r, 1);
    s.text().write(std::string(80, ' '));
  }
}

}  // namespace talverno
