// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The 640x480 16-colour picture under the text grid of the graphics display.
#include <cstdint>
#include <optional>

#include "console/Frame.hpp"
#include "console/TextScreen.hpp"

namespace talverno::console {

struct Point {
  double x = 0, y = 0;  // pixels; rounded to the nearest pixel when drawn
};

class DrawingView {
 public:
  DrawingView(Frame& frame, TextScreen& text) : frame_(frame), text_(text) {}

  // The graphics display with 30 or 60 text rows (a change clears it).
  void enter(int rows) { text_.setRows(rows); }
  // A line; the style's bits are read from the most significant one along the
  // line and repeated, a set bit drawing the pixel; no style is solid.
  void line(Point from, Point to, int colour = 15, std::optional<std::uint16_t> style = {});
  // A line from the last point referenced.
  void lineTo(Point to, int colour = 15, std::optional<std::uint16_t> style = {});
  void box(Point corner, Point opposite, int colour = 15, std::optional<std::uint16_t> style = {});
  void pixel(Point at, int colour);
  void circle(Point centre, double radius, int colour);
  // Clip every drawing to the rectangle (screen coordinates); a border in the
  // given colour is drawn just outside it.
  void setViewport(Point corner, Point opposite, std::optional<int> borderColour = {});
  void resetViewport();

  std::uint8_t pixelAt(int x, int y) const { return frame_.pixel(x, y); }
  Point lastPoint() const { return {frame_.lastX, frame_.lastY}; }

 private:
  void plot(int x, int y, int colour);
  void segment(double x0, double y0, double x1, double y1, int colour, std::optional<std::uint16_t> style,
               int& patternBit);
  void bresenham(int x0, int y0, int x1, int y1, int colour, std::optional<std::uint16_t> style, int& patternBit);
  void largeCircle(double cx, double cy, double r, int colour);

  Frame& frame_;
  TextScreen& text_;
};

}  // namespace talverno::console
