#include "console/Font.hpp"

// The 8x8 font of SDL2_gfx: a plain CP437-ordered data table.
#include TALVERNO_FONT8_HEADER

namespace talverno::console {

extern const std::uint8_t kFont8x16[4096];

const std::uint8_t* glyphRows(std::uint8_t ch, int height) {
  if (height == 8) return &gfxPrimitivesFontdata[ch * 8];
  return &kFont8x16[ch * 16];
}

}  // namespace talverno::console
