// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// CP437 bitmap glyphs: 8x16 for the 25- and 30-row grids, 8x8 for 43 and 60.
#include <cstdint>

namespace talverno::console {

// The glyph's rows, one byte per pixel row, most significant bit leftmost;
// height is 16 or 8.
const std::uint8_t* glyphRows(std::uint8_t ch, int height);

}  // namespace talverno::console
