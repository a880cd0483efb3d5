// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/flow/ScreenText.hpp"

#include "console/Translate.hpp"

namespace talverno {

// Translates a text, converts it to CP437 and writes it at a given place or at the cursor; callers
// pass UTF-8, never converted bytes.
void at(Session& s, int row, int column, std::string_view utf8) {
  s.text().moveTo(row, column);
  s.text().write(console::trCp437(utf8));
}

void write(Session& s, std::string_view utf8) { s.text().write(console::trCp437(utf8)); }

void writeLine(Session& s, std::string_view utf8) { s.text().writeLine(console::trCp437(utf8)); }

}  // namespace talverno
