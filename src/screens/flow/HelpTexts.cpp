// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/flow/HelpTexts.hpp"

#include <sstream>
#include <stdexcept>

#include "console/Translate.hpp"

namespace talverno {
namespace {

std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> lines;
  std::istringstream in{std::string(text)};
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

console::Help helpPages(std::string_view name, const std::vector<int>& rows, HelpLayout layout) {
  console::Help help;
  for (std::size_t page = 0; page < rows.size(); ++page) {
    const std::string file = std::string(name) + "-" + std::to_string(page + 1) + ".txt";
    const std::string_view embedded = helpTextFile(file);
    if (embedded.empty()) throw std::logic_error("the help page " + file + " was not embedded by the build");
    // The page in the language chosen: the catalogue holds each page whole.
    const std::string text = console::tr(std::string(embedded).c_str());
    std::vector<std::string> lines = linesOf(text);
    if (layout == HelpLayout::Lines) {
      help.push_back({rows[page], console::linesFrom(1, std::move(lines))});
      continue;
    }
    // Each line's text from its first non-blank column, as the page was laid out.
    std::vector<console::PlacedText> placed;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::size_t first = lines[i].find_first_not_of(' ');
      if (first == std::string::npos) continue;
      placed.push_back({static_cast<int>(i) + 1, static_cast<int>(first) + 1, lines[i].substr(first)});
    }
    help.push_back({rows[page], console::placedTexts(std::move(placed))});
  }
  return help;
}

}  // namespace talverno
