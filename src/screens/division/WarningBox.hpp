// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Framed warnings: full 80-column rows, asterisks round the texts.
#include <string>
#include <vector>

#include "session/Session.hpp"

namespace talverno {

struct BoxLine {
  int row;
  int column;  // on the whole row, 1-based
  std::string text;
};

// Rows top to bottom: 80 asterisks first and last, "**" + 76 + "**" between,
// the texts placed at their columns.
void drawWarningBox(Session& s, int top, int bottom, const std::vector<BoxLine>& lines);
// Writes 80 blanks on each row from top to bottom.
void blankRows(Session& s, int top, int bottom);

}  // namespace talverno
