// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The whole screen as data: the text grid over the 640x480 pixel layer.
#include <array>
#include <cstdint>
#include <vector>

namespace talverno::console {

enum class Display { Text, Graphics };

inline constexpr int kColumns = 80;
inline constexpr int kPixelWidth = 640;
inline constexpr int kPixelHeight = 480;

struct Cell {
  std::uint8_t ch = ' ';
  std::uint8_t fg = 7;  // 16 + c: colour c blinking
  std::uint8_t bg = 0;
  bool operator==(const Cell&) const = default;
};

struct Frame {
  Display display = Display::Text;
  int rows = 25;
  std::vector<Cell> cells = std::vector<Cell>(static_cast<std::size_t>(kColumns * 60));
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(static_cast<std::size_t>(kPixelWidth * kPixelHeight));
  int cursorRow = 1, cursorColumn = 1;  // where the cursor blinks
  bool cursorShown = false;             // after a question or during line entry
  std::uint64_t version = 0;            // bumped by every change, for the front ends
  // Drawing state, reset with the display: clipping rectangle and last point.
  int viewLeft = 0, viewTop = 0, viewRight = kPixelWidth - 1, viewBottom = kPixelHeight - 1;
  double lastX = kPixelWidth / 2, lastY = kPixelHeight / 2;  // pixels; may lie far off screen

  int cellHeight() const { return rows == 25 || rows == 30 ? 16 : 8; }
  Cell& cell(int row, int column) { return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)]; }
  const Cell& cell(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  std::uint8_t& pixel(int x, int y) { return pixels[static_cast<std::size_t>(y * kPixelWidth + x)]; }
  std::uint8_t pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y * kPixelWidth + x)]; }
  // Whether anything on screen blinks: the cursor or a blinking foreground.
  bool blinks() const {
    if (cursorShown) return true;
    for (int i = 0; i < rows * kColumns; ++i)
      if (cells[static_cast<std::size_t>(i)].fg >= 16) return true;
    return false;
  }
  // The picture's height on this display: 480, or 16 or 8 pixels a text row.
  int pixelHeight() const { return display == Display::Graphics ? kPixelHeight : rows * cellHeight(); }
};

// The standard 16-colour palette as RGB.
inline constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

}  // namespace talverno::console
