// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Turns the screen model into an RGB picture, as a VGA monitor shows it.
#include <cstdint>
#include <string>
#include <vector>

#include "console/Frame.hpp"

namespace talverno::console {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // width * height * 3 bytes, rows top down
};

enum class BlinkPhase { Shown, Hidden };

// The picture: on the text display 640 x (cell height x rows) from the grid;
// on the graphics display the 640x480 picture (its text is already painted in).
// A blinking foreground shows only in the Shown phase; the cursor is drawn
// when the frame shows it and the phase is Shown.
RgbImage render(const Frame& frame, BlinkPhase phase, bool drawCursor);

// A rectangle of the picture's pixels: [x0, x1) across, [y0, y1) down.
struct PixelArea {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x0 >= x1 || y0 >= y1; }
};

// Renders only `area` into `img`, which already has the frame's picture size:
// the rest of `img` stays as it was.
void renderArea(const Frame& frame, BlinkPhase phase, bool drawCursor, PixelArea area, RgbImage& img);

// The part of the picture that differs between two renderings (with the
// cursor drawn): empty when none, the whole picture when the display or its
// rows changed.
PixelArea changedArea(const Frame& before, BlinkPhase beforePhase, const Frame& now, BlinkPhase phase);

// The text grid, one UTF-8 line of exactly 80 characters per row.
std::string textSnapshot(const Frame& frame);

}  // namespace talverno::console
