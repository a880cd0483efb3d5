// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Renderer.hpp"

#include <algorithm>

#include "console/Cp437.hpp"
#include "console/Font.hpp"

namespace talverno::console {
namespace {

// Paints a Frame into RGB bytes and finds which pixels need repainting. render sizes a whole image
// and passes its full rectangle to renderArea, which does all the drawing; changedArea compares
// two frames and gives a rectangle that renderArea can use to refresh an existing image.
// Rectangles leave out their right and bottom edges, while cell rows and columns count from 1,
// hence the additions and subtractions of 1 between them.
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
  renderArea(frame, phase, drawCursor, {0, 0, img.width, img.height}, img);
  return img;
}

void renderArea(const Frame& frame, BlinkPhase phase, bool drawCursor, PixelArea area, RgbImage& img) {
  // putPixel checks no bounds, so this clipping is what keeps the cell and pixel loops inside the
  // buffer.
  area.x0 = std::max(area.x0, 0);
  area.y0 = std::max(area.y0, 0);
  area.x1 = std::min(area.x1, img.width);
  area.y1 = std::min(area.y1, img.height);
  if (area.empty()) return;
  const int h = frame.cellHeight();
  if (frame.display == Display::Graphics) {
    for (int y = area.y0; y < area.y1; ++y)
      for (int x = area.x0; x < area.x1; ++x) putPixel(img, x, y, frame.pixel(x, y));
  } else {
    // The far edges are exclusive, so the last cell comes from the edge minus 1: x0 8 and x1 16
    // give column 2 alone, where x1 itself would add column 3.
    for (int r = area.y0 / h + 1; r <= (area.y1 - 1) / h + 1 && r <= frame.rows; ++r)
      for (int c = area.x0 / 8 + 1; c <= (area.x1 - 1) / 8 + 1; ++c) {
        const Cell& cell = frame.cell(r, c);
        // A foreground of 16 or more blinks, and its low four bits are the colour: 20 is a
        // blinking 4. While hidden, the whole cell takes its background.
        const bool hidden = cell.fg >= 16 && phase == BlinkPhase::Hidden;
        const std::uint8_t* glyph = glyphRows(cell.ch, h);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < 8; ++x) {
            const int px = (c - 1) * 8 + x, py = (r - 1) * h + y;
            // Cells at the border may lie partly outside the area, and those pixels must stay as
            // they were.
            if (px < area.x0 || px >= area.x1 || py < area.y0 || py >= area.y1) continue;
            // The highest bit of a glyph row is its leftmost pixel.
            const bool on = !hidden && (glyph[y] & (0x80 >> x));
            putPixel(img, px, py, on ? cell.fg & 15 : cell.bg);
          }
      }
  }
  // The cursor comes last, as the cell beneath would otherwise paint over it.
  if (drawCursor && frame.cursorShown && phase == BlinkPhase::Shown) {
    // An underline cursor in the last two pixel rows of the cell.
    const int x0 = (frame.cursorColumn - 1) * 8, y0 = (frame.cursorRow - 1) * h;
    const int colour = frame.display == Display::Graphics ? 15 : 7;
    for (int y = y0 + h - 2; y < y0 + h; ++y)
      for (int x = x0; x < x0 + 8; ++x)
        if (x >= area.x0 && x < area.x1 && y >= area.y0 && y < area.y1) putPixel(img, x, y, colour);
  }
}

namespace {

void include(PixelArea& area, int x0, int y0, int x1, int y1) {
  // An empty area is replaced, not joined: its zeros would stretch the result to the top left
  // corner.
  if (area.empty()) {
    area = {x0, y0, x1, y1};
    return;
  }
  area = {std::min(area.x0, x0), std::min(area.y0, y0), std::max(area.x1, x1), std::max(area.y1, y1)};
}

void includeCell(PixelArea& area, const Frame& f, int row, int column) {
  const int h = f.cellHeight();
  include(area, (column - 1) * 8, (row - 1) * h, column * 8, row * h);
}

// Whether the cursor is drawn, and so where it is, matters to the picture.
bool cursorDrawn(const Frame& f, BlinkPhase phase) { return f.cursorShown && phase == BlinkPhase::Shown; }

}  // namespace

PixelArea changedArea(const Frame& before, BlinkPhase beforePhase, const Frame& now, BlinkPhase phase) {
  if (before.display != now.display || before.rows != now.rows) return {0, 0, kPixelWidth, now.pixelHeight()};
  PixelArea area;
  if (now.display == Display::Graphics) {
    for (int y = 0; y < kPixelHeight; ++y) {
      const std::uint8_t* a = &before.pixels[static_cast<std::size_t>(y * kPixelWidth)];
      const std::uint8_t* b = &now.pixels[static_cast<std::size_t>(y * kPixelWidth)];
      // Besides saving work, this ensures that the two scans below meet a difference and stop
      // within the row.
      if (std::equal(a, a + kPixelWidth, b)) continue;
      int x0 = 0, x1 = kPixelWidth;
      while (a[x0] == b[x0]) ++x0;
      while (a[x1 - 1] == b[x1 - 1]) --x1;
      include(area, x0, y, x1, y + 1);
    }
  } else {
    const bool blinkChanged = beforePhase != phase;
    for (int r = 1; r <= now.rows; ++r)
      for (int c = 1; c <= kColumns; ++c) {
        const Cell& a = before.cell(r, c);
        const Cell& b = now.cell(r, c);
        // A blinking cell looks different after a phase change even when its contents are equal.
        if (!(a == b) || (blinkChanged && b.fg >= 16)) includeCell(area, now, r, c);
      }
  }
  const bool drawnBefore = cursorDrawn(before, beforePhase), drawnNow = cursorDrawn(now, phase);
  if (drawnBefore != drawnNow ||
      (drawnNow && (before.cursorRow != now.cursorRow || before.cursorColumn != now.cursorColumn))) {
    // The old cell is repainted to erase the cursor, the new one to show it.
    if (drawnBefore) includeCell(area, before, before.cursorRow, before.cursorColumn);
    if (drawnNow) includeCell(area, now, now.cursorRow, now.cursorColumn);
  }
  return area;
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
