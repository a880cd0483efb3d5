// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The help pages that are text alone, kept as text files of 80 columns
// (src/screens/help/NAME-PAGE.txt, UTF-8) and embedded by the build.
#include <string>
#include <string_view>
#include <vector>

#include "console/HelpPager.hpp"

namespace talverno {

// The embedded file's text, "" for a name the build did not embed.
std::string_view helpTextFile(std::string_view name);

// How a page's lines are written: each one with its line end from row 1, or
// each placed at its first non-blank column.
enum class HelpLayout { Lines, Placed };

// The pages `name`-1.txt to `name`-N.txt, each on `rows[i]` rows. Throws
// std::logic_error when a page was not embedded (a fault of the build).
console::Help helpPages(std::string_view name, const std::vector<int>& rows, HelpLayout layout);

}  // namespace talverno
