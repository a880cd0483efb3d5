// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Two-page help texts: each page is written on a cleared screen, then any key
// turns the page. F1 stays a trap during the help (its handler restarts it).
#include <functional>
#include <string>
#include <vector>

#include "console/Console.hpp"
#include "console/KeyInput.hpp"

namespace talverno::console {

struct PlacedText {
  int row;
  int column;
  std::string text;  // UTF-8 source text, converted to CP437 when written
};

struct HelpPage {
  int rows = 25;  // 25 or 43 on the text display, 30 on the graphics display
  std::function<void(Console&)> draw;
};

using Help = std::vector<HelpPage>;

// Lines written one under the other from a row, each with a line end; each
// line (UTF-8) in the language chosen.
std::function<void(Console&)> linesFrom(int row, std::vector<std::string> lines);
// Texts placed at their rows and columns, each in the language chosen.
std::function<void(Console&)> placedTexts(std::vector<PlacedText> texts);

class HelpPager {
 public:
  HelpPager(Console& console, KeyInput& keys) : console_(console), keys_(keys) {}
  // Shows every page in turn; returns after the key on the last page.
  void show(const Help& help);

 private:
  Console& console_;
  KeyInput& keys_;
};

}  // namespace talverno::console
