// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/terminal/ReducedPicture.hpp"

#include <algorithm>
#include <cstring>

namespace talverno::platform {
namespace {

// An area of pixels, [x0, x1) across and [y0, y1) down.
struct PixelBox {
  // Starts inside out, so that it counts as empty and the first add sets all four edges.
  int x0 = console::kPixelWidth, y0 = console::kPixelHeight, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
  void add(int ax0, int ay0, int ax1, int ay1) {
    x0 = std::min(x0, ax0), y0 = std::min(y0, ay0), x1 = std::max(x1, ax1), y1 = std::max(y1, ay1);
  }
};

}  // namespace

// Finds the range of cells to reduce again by comparing the frame with the copies kept from the
// last call, then replaces those copies and fills the range.
void ReducedPicture::update(const console::Frame& f, const PictureFit& fit) {
  constexpr int kColumns = console::kColumns, kWidth = console::kPixelWidth;
  std::vector<bool> blank(static_cast<std::size_t>(f.rows * kColumns));
  for (int r = 1; r <= f.rows; ++r)
    for (int c = 1; c <= kColumns; ++c)
      blank[static_cast<std::size_t>((r - 1) * kColumns + c - 1)] = cellIsBlank(f.cell(r, c));
  const bool sameFit = fit.left == fit_.left && fit.columns == fit_.columns && fit.lines == fit_.lines &&
                       fit.pixelsPerDot == fit_.pixelsPerDot;
  int firstLine = 0, lastLine = fit.lines - 1, firstColumn = 0, lastColumn = kColumns - 1;
  // The kept copies can be compared only when the row count matches, since blank_ has one entry
  // per text cell; empty cells_ means there is no earlier reduction to reuse.
  if (sameFit && f.rows == rows_ && !cells_.empty()) {
    // Only the cells over what changed: pixels, and text cells that now
    // hide the picture or show it.
    PixelBox changed;
    for (int y = 0; y < console::kPixelHeight; ++y) {
      const std::uint8_t* now = &f.pixels[static_cast<std::size_t>(y * kWidth)];
      const std::uint8_t* was = &pixels_[static_cast<std::size_t>(y * kWidth)];
      // Besides saving work, this guarantees a differing pixel in the row, which is what stops the
      // two scans below.
      if (std::memcmp(now, was, kWidth) == 0) continue;
      int x0 = 0, x1 = kWidth;
      while (now[x0] == was[x0]) ++x0;
      while (now[x1 - 1] == was[x1 - 1]) --x1;
      changed.add(x0, y, x1, y + 1);
    }
    const int h = f.cellHeight();
    for (int r = 1; r <= f.rows; ++r)
      for (int c = 1; c <= kColumns; ++c)
        if (const auto i = static_cast<std::size_t>((r - 1) * kColumns + c - 1); blank[i] != blank_[i])
          changed.add((c - 1) * 8, (r - 1) * h, c * 8, r * h);
    // Nothing differs, so the kept copies already match this frame.
    if (changed.empty()) return;
    // A cell's dots cover [2 x s, (2 x + 2) s + 1) across, [4 y s, (4 y + 4) s + 1) down.
    const double s = fit.pixelsPerDot;
    // Pixels to cells, widened by one cell each way because a dot's box can reach a pixel into its
    // neighbour. With s = 4 and left = 0, a change at pixels [100, 101) gives 12 - 1 = 11 to 12 +
    // 1 = 13.
    firstColumn = std::max(0, static_cast<int>(changed.x0 / (2 * s)) - 1 + fit.left);
    lastColumn = std::min(kColumns - 1, static_cast<int>(changed.x1 / (2 * s)) + 1 + fit.left);
    firstLine = std::max(0, static_cast<int>(changed.y0 / (4 * s)) - 1);
    lastLine = std::min(fit.lines - 1, static_cast<int>(changed.y1 / (4 * s)) + 1);
  } else {
    // The range set above still spans the whole area, so each of these cells is filled below.
    cells_.assign(static_cast<std::size_t>(fit.lines * kColumns), TerminalCell{});
  }
  fit_ = fit;
  rows_ = f.rows;
  // Replaced only now, as the comparison above needed the old values.
  blank_ = std::move(blank);
  pixels_ = f.pixels;
  for (int line = firstLine; line <= lastLine; ++line)
    for (int column = firstColumn; column <= lastColumn; ++column)
      cells_[static_cast<std::size_t>(line * kColumns + column)] = reducedPictureCell(f, fit, line, column);
}

const TerminalCell& ReducedPicture::cell(int line, int column) const {
  // Before the first update fit_.lines is 0, so every request ends here. The reference returned
  // below points into cells_, which a later update may overwrite or reallocate.
  if (line < 0 || line >= fit_.lines || column < 0 || column >= console::kColumns) return outside_;
  return cells_[static_cast<std::size_t>(line * console::kColumns + column)];
}

}  // namespace talverno::platform
