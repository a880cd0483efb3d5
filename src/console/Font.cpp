// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Font.hpp"

namespace talverno::console {

// Both tables are embedded by the build: console-data's 8x16 font and the
// CP437-ordered 8x8 table of SDL2_gfx.
extern const std::uint8_t kFont8x16[4096];
extern const std::uint8_t kFont8x8[2048];

const std::uint8_t* glyphRows(std::uint8_t ch, int height) {
  if (height == 8) return &kFont8x8[ch * 8];
  return &kFont8x16[ch * 16];
}

}  // namespace talverno::console
