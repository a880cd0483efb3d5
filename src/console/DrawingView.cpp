#include "console/DrawingView.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace talverno::console {
namespace {
int px(double v) { return static_cast<int>(std::nearbyint(v)); }
}  // namespace

void DrawingView::plot(int x, int y, int colour) {
  if (x < frame_.viewLeft || x > frame_.viewRight || y < frame_.viewTop || y > frame_.viewBottom) return;
  frame_.pixel(x, y) = static_cast<std::uint8_t>(colour & 15);
}

void DrawingView::segment(int x0, int y0, int x1, int y1, int colour, std::optional<std::uint16_t> style, int& bit) {
  // Bresenham from the first point to the second, one pattern bit per pixel.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (true) {
    if (!style || (*style & (0x8000 >> bit))) plot(x0, y0, colour);
    bit = (bit + 1) & 15;
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) { err += dy; x0 += sx; }
    if (e2 <= dx) { err += dx; y0 += sy; }
  }
}

void DrawingView::line(Point from, Point to, int colour, std::optional<std::uint16_t> style) {
  int bit = 0;
  segment(px(from.x), px(from.y), px(to.x), px(to.y), colour, style, bit);
  frame_.lastX = px(to.x);
  frame_.lastY = px(to.y);
  ++frame_.version;
}

void DrawingView::lineTo(Point to, int colour, std::optional<std::uint16_t> style) {
  line(lastPoint(), to, colour, style);
}

void DrawingView::box(Point a, Point b, int colour, std::optional<std::uint16_t> style) {
  const int x0 = px(a.x), y0 = px(a.y), x1 = px(b.x), y1 = px(b.y);
  int bit = 0;
  segment(x0, y0, x1, y0, colour, style, bit);
  segment(x1, y0, x1, y1, colour, style, bit);
  segment(x1, y1, x0, y1, colour, style, bit);
  segment(x0, y1, x0, y0, colour, style, bit);
  frame_.lastX = x1;
  frame_.lastY = y1;
  ++frame_.version;
}

void DrawingView::pixel(Point at, int colour) {
  plot(px(at.x), px(at.y), colour);
  frame_.lastX = px(at.x);
  frame_.lastY = px(at.y);
  ++frame_.version;
}

void DrawingView::circle(Point centre, double radius, int colour) {
  const int cx = px(centre.x), cy = px(centre.y), r = std::abs(px(radius));
  // Midpoint circle: the eight octants of each computed point.
  int x = r, y = 0, err = 1 - r;
  while (x >= y) {
    const int pts[8][2] = {{x, y}, {y, x}, {-y, x}, {-x, y}, {-x, -y}, {-y, -x}, {y, -x}, {x, -y}};
    for (const auto& p : pts) plot(cx + p[0], cy + p[1], colour);
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
  frame_.lastX = cx;
  frame_.lastY = cy;
  ++frame_.version;
}

void DrawingView::setViewport(Point a, Point b, std::optional<int> borderColour) {
  const int x0 = std::min(px(a.x), px(b.x)), x1 = std::max(px(a.x), px(b.x));
  const int y0 = std::min(px(a.y), px(b.y)), y1 = std::max(px(a.y), px(b.y));
  resetViewport();
  if (borderColour) {
    const int saveX = frame_.lastX, saveY = frame_.lastY;
    box({x0 - 1.0, y0 - 1.0}, {x1 + 1.0, y1 + 1.0}, *borderColour);
    frame_.lastX = saveX;
    frame_.lastY = saveY;
  }
  frame_.viewLeft = std::max(0, x0);
  frame_.viewTop = std::max(0, y0);
  frame_.viewRight = std::min(kPixelWidth - 1, x1);
  frame_.viewBottom = std::min(kPixelHeight - 1, y1);
  ++frame_.version;
}

void DrawingView::resetViewport() {
  frame_.viewLeft = frame_.viewTop = 0;
  frame_.viewRight = kPixelWidth - 1;
  frame_.viewBottom = kPixelHeight - 1;
}

}  // namespace talverno::console
