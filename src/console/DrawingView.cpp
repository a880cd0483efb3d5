// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/DrawingView.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace talverno::console {
namespace {

// Shapes are clipped to this rectangle (the screen and a margin) before they
// are rasterised: whatever the numbers, a drawing costs what the screen
// holds, and no pixel coordinate outside it is ever made an integer.
constexpr double kLeft = -2, kTop = -2, kRight = kPixelWidth + 1, kBottom = kPixelHeight + 1;
constexpr double kLargestMidpointRadius = 2048;  // pixels

bool onScreen(double x, double y) { return x >= kLeft && x <= kRight && y >= kTop && y <= kBottom; }
// The nearest pixel of a coordinate known to lie within the clip rectangle.
int px(double v) { return static_cast<int>(std::nearbyint(v)); }

// Liang-Barsky: the part of the segment inside the clip rectangle, as the
// parameters t0 <= t1 along it; false when none of it is inside.
bool clipSegment(double x0, double y0, double dx, double dy, double& t0, double& t1) {
  t0 = 0;
  t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {x0 - kLeft, kRight - x0, y0 - kTop, kBottom - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return false;
  }
  return true;
}

}  // namespace

void DrawingView::plot(int x, int y, int colour) {
  if (x < frame_.viewLeft || x > frame_.viewRight || y < frame_.viewTop || y > frame_.viewBottom) return;
  frame_.pixel(x, y) = static_cast<std::uint8_t>(colour & 15);
}

void DrawingView::bresenham(int x0, int y0, int x1, int y1, int colour, std::optional<std::uint16_t> style, int& bit) {
  // From the first point to the second, one pattern bit per pixel.
  const int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  const int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  int err = dx + dy;
  while (true) {
    if (!style || (*style & (0x8000 >> bit))) plot(x0, y0, colour);
    bit = (bit + 1) & 15;
    if (x0 == x1 && y0 == y1) break;
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x0 += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y0 += sy;
    }
  }
}

void DrawingView::segment(double x0, double y0, double x1, double y1, int colour, std::optional<std::uint16_t> style,
                          int& bit) {
  if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
  if (onScreen(x0, y0) && onScreen(x1, y1)) return bresenham(px(x0), px(y0), px(x1), px(y1), colour, style, bit);
  const double dx = x1 - x0, dy = y1 - y0;
  double t0 = 0, t1 = 1;
  if (!std::isfinite(dx) || !std::isfinite(dy) || !clipSegment(x0, y0, dx, dy, t0, t1)) return;
  // The pattern goes on as if the hidden start had been drawn: one bit per
  // pixel of the major axis.
  const int sx = px(x0 + t0 * dx), sy = px(y0 + t0 * dy);
  const double hidden =
      std::fabs(dx) >= std::fabs(dy) ? std::fabs(sx - std::nearbyint(x0)) : std::fabs(sy - std::nearbyint(y0));
  int phase = (bit + static_cast<int>(std::fmod(hidden, 16.0))) & 15;
  bresenham(sx, sy, px(x0 + t1 * dx), px(y0 + t1 * dy), colour, style, phase);
  bit = phase;
}

void DrawingView::line(Point from, Point to, int colour, std::optional<std::uint16_t> style) {
  int bit = 0;
  segment(from.x, from.y, to.x, to.y, colour, style, bit);
  frame_.lastX = onScreen(to.x, to.y) ? px(to.x) : to.x;
  frame_.lastY = onScreen(to.x, to.y) ? px(to.y) : to.y;
  ++frame_.version;
}

void DrawingView::lineTo(Point to, int colour, std::optional<std::uint16_t> style) {
  line(lastPoint(), to, colour, style);
}

void DrawingView::box(Point a, Point b, int colour, std::optional<std::uint16_t> style) {
  const auto snap = [](double v) { return std::fabs(v) < 1e9 ? std::nearbyint(v) : v; };
  const double x0 = snap(a.x), y0 = snap(a.y), x1 = snap(b.x), y1 = snap(b.y);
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
  const bool shown = onScreen(at.x, at.y);
  if (shown) plot(px(at.x), px(at.y), colour);
  frame_.lastX = shown ? px(at.x) : at.x;
  frame_.lastY = shown ? px(at.y) : at.y;
  ++frame_.version;
}

// A circle too large for the midpoint walk: its points on every screen
// column and every screen row, so that the visible arcs have no gaps.
void DrawingView::largeCircle(double cx, double cy, double r, int colour) {
  for (int x = 0; x < kPixelWidth; ++x) {
    const double d = x - cx, h = r * r - d * d;
    if (h < 0) continue;
    for (double y : {cy - std::sqrt(h), cy + std::sqrt(h)})
      if (y >= kTop && y <= kBottom) plot(x, px(y), colour);
  }
  for (int y = 0; y < kPixelHeight; ++y) {
    const double d = y - cy, w = r * r - d * d;
    if (w < 0) continue;
    for (double x : {cx - std::sqrt(w), cx + std::sqrt(w)})
      if (x >= kLeft && x <= kRight) plot(px(x), y, colour);
  }
}

void DrawingView::circle(Point centre, double radius, int colour) {
  const double rr = std::fabs(radius);
  frame_.lastX = onScreen(centre.x, centre.y) ? px(centre.x) : centre.x;
  frame_.lastY = onScreen(centre.x, centre.y) ? px(centre.y) : centre.y;
  ++frame_.version;
  if (!std::isfinite(centre.x) || !std::isfinite(centre.y) || !std::isfinite(rr)) return;
  // Nothing to draw when the circle lies beside the screen, or round it.
  if (centre.x + rr < kLeft || centre.x - rr > kRight || centre.y + rr < kTop || centre.y - rr > kBottom) return;
  double farthest = 0;
  for (double x : {kLeft, kRight})
    for (double y : {kTop, kBottom}) farthest = std::max(farthest, std::hypot(x - centre.x, y - centre.y));
  if (farthest < rr - 1) return;
  if (rr > kLargestMidpointRadius) return largeCircle(centre.x, centre.y, rr, colour);
  const int cx = px(centre.x), cy = px(centre.y), r = px(rr);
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
}

void DrawingView::setViewport(Point a, Point b, std::optional<int> borderColour) {
  const int x0 = std::min(px(a.x), px(b.x)), x1 = std::max(px(a.x), px(b.x));
  const int y0 = std::min(px(a.y), px(b.y)), y1 = std::max(px(a.y), px(b.y));
  resetViewport();
  if (borderColour) {
    const double saveX = frame_.lastX, saveY = frame_.lastY;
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
