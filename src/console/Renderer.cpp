// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Renderer.hpp"

#include "console/Cp437.hpp"
#include "console/Font.hpp"

namespace talverno::console {
namespace {

void putPixel(RgbImage& img, int x, int y, int colour) {
  const auto& c = kPalette[static_cast<std::size_t>(colour & 15)];
  std::uint8_t* p = &img.rgb[static_cast<std::size_t>((y * img.width + x) * 3)];
  p[0] = c[0];
  p[1] = c[1];
  p[2] = c[2];
}

}  // namespace

RgbImage render(const Frame& frame, BlinkPhase phase, bool drawCursor) {
  RgbImage img;
  img.width = kPixelWidth;
  img.height = frame.pixelHeight();
  img.rgb.resize(static_cast<std::size_t>(img.width * img.height * 3));
  const int h = frame.cellHeight();
  if (frame.display == Display::Graphics) {
    for (int y = 0; y < img.height; ++y)
      for (int x = 0; x < img.width; ++x) putPixel(img, x, y, frame.pixel(x, y));
  } else {
    for (int r = 1; r <= frame.rows; ++r)
      for (int c = 1; c <= kColumns; ++c) {
        const Cell& cell = frame.cell(r, c);
        const bool hidden = cell.fg >= 16 && phase == BlinkPhase::Hidden;
        const std::uint8_t* glyph = glyphRows(cell.ch, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < 8; ++x) {
            const bool on = !hidden && (glyph[y] & (0x80 >> x));
            putPixel(img, (c - 1) * 8 + x, (r - 1) * h + y, on ? cell.fg & 15 : cell.bg);
          }
      }
  }
  if (drawCursor && frame.cursorShown && phase == BlinkPhase::Shown) {
    // An underline cursor in the last two pixel rows of the cell.
    const int x0 = (frame.cursorColumn - 1) * 8, y0 = (frame.cursorRow - 1) * h;
    const int colour = frame.display == Display::Graphics ? 15 : 7;
    for (int y = h - 2; y < h; ++y)
      for (int x = 0; x < 8; ++x)
        if (y0 + y < img.height) putPixel(img, x0 + x, y0 + y, colour);
  }
  return img;
}

std::string textSnapshot(const Frame& frame) {
  std::string out;
  for (int r = 1; r <= frame.rows; ++r) {
    for (int c = 1; c <= kColumns; ++c) out += utf8Of(unicodeOfCp437(frame.cell(r, c).ch));
    out += '\n';
  }
  return out;
}

}  // namespace talverno::console
