// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The screens' way of writing their texts: UTF-8 Italian as the code holds
// it, translated into the language chosen and converted to CP437.
#include <string_view>

#include "session/Session.hpp"

namespace talverno {

// At a row and column.
void at(Session& s, int row, int column, std::string_view utf8);
// Where the cursor is.
void write(Session& s, std::string_view utf8);
// Where the cursor is, then a line end.
void writeLine(Session& s, std::string_view utf8 = {});

}  // namespace talverno
