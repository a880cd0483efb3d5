// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/HelpPager.hpp"

#include "console/Translate.hpp"

namespace talverno::console {

// The returned function owns its lines and translates them when called, not here, so the same page
// can be drawn again.
std::function<void(Console&)> linesFrom(int row, std::vector<std::string> lines) {
  return [row, lines = std::move(lines)](Console& c) {
    c.text.moveTo(row, 1);
    for (const auto& l : lines) c.text.writeLine(trCp437(l));
  };
}

std::function<void(Console&)> placedTexts(std::vector<PlacedText> texts) {
  return [texts = std::move(texts)](Console& c) {
    for (const auto& t : texts) {
      c.text.moveTo(t.row, t.column);
      c.text.write(trCp437(t.text));
    }
  };
}

// The rows are set before the page is drawn because its positions refer to that grid. An empty
// help returns without waiting for a key.
void HelpPager::show(const Help& help) {
  for (const HelpPage& page : help) {
    console_.text.setWindow();
    console_.text.setRows(page.rows);
    console_.text.setWindow();
    console_.text.clear();
    page.draw(console_);
    keys_.waitAnyKey();
  }
}

}  // namespace talverno::console
