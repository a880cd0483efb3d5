// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/terminal/TerminalCells.hpp"

#include <curses.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "console/Cp437.hpp"
#include "console/Key.hpp"

namespace talverno::platform {

namespace {

// A dot's pixels: [x0, x1) across, [y0, y1) down.
struct DotBox {
  int x0, y0, x1, y1;
};

// A braille cell of 2 x 4 dots: each dot whose box holds a pixel that
// `drawn(colour, x, y)` accepts is lit, and the cell takes the colour most
// of those pixels have. `out` stays as it is when no dot is lit.
template <class Box, class Drawn>
void drawBraille(const console::Frame& f, Box boxOf, Drawn drawn, TerminalCell& out) {
  static constexpr std::array<std::array<int, 2>, 4> kDotBits = {
      {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}}};
  std::array<int, 16> votes{};
  int pattern = 0;
  for (int dy = 0; dy < 4; ++dy)
    for (int dx = 0; dx < 2; ++dx) {
      const DotBox box = boxOf(dx, dy);
      bool lit = false;
      for (int y = box.y0; y < box.y1; ++y)
        for (int x = box.x0; x < box.x1; ++x)
          if (const int p = f.pixel(x, y); drawn(p, x, y)) {
            lit = true;
            ++votes[static_cast<std::size_t>(p)];
          }
      if (lit) pattern |= kDotBits[static_cast<std::size_t>(dy)][static_cast<std::size_t>(dx)];
    }
  if (pattern == 0) return;
  int best = 15;
  for (int k = 0; k < 16; ++k)
    if (votes[static_cast<std::size_t>(k)] > votes[static_cast<std::size_t>(best)]) best = k;
  out.ch = static_cast<char32_t>(0x2800 + pattern);
  out.fg = best;
}

// Pixels under a written character are its glyph: the text is shown as text.
bool underBlankCell(const console::Frame& f, int x, int y) {
  const int row = y / f.cellHeight() + 1;
  return row > f.rows || cellIsBlank(f.cell(row, x / 8 + 1));
}

}  // namespace

TerminalCell terminalCell(const console::Frame& f, int row, int column) {
  const console::Cell& c = f.cell(row, column);
  TerminalCell out;
  out.fg = c.fg;
  out.bg = c.bg;
  out.ch = console::unicodeOfCp437(c.ch);
  if (f.display != console::Display::Graphics || (c.ch != ' ' && c.ch != 0)) return out;
  // Each dot stands for the block of pixels under its part of the cell.
  const int h = f.cellHeight();
  const int x0 = (column - 1) * 8, y0 = (row - 1) * h;
  const int dotW = 4, dotH = h / 4;
  drawBraille(
      f,
      [&](int dx, int dy) {
        return DotBox{x0 + dx * dotW, y0 + dy * dotH, x0 + (dx + 1) * dotW, y0 + (dy + 1) * dotH};
      },
      [&](int p, int, int) { return p != c.bg; }, out);
  return out;
}

PictureFit fitPicture(int columns, int lines) {
  PictureFit fit;
  if (columns <= 0 || lines <= 0) return fit;
  fit.pixelsPerDot = std::max(static_cast<double>(console::kPixelWidth) / (2.0 * columns),
                              static_cast<double>(console::kPixelHeight) / (4.0 * lines));
  fit.columns = std::min(columns, static_cast<int>(std::ceil(console::kPixelWidth / fit.pixelsPerDot / 2.0)));
  fit.lines = std::min(lines, static_cast<int>(std::ceil(console::kPixelHeight / fit.pixelsPerDot / 4.0)));
  fit.left = (columns - fit.columns) / 2;
  return fit;
}

TerminalCell reducedPictureCell(const console::Frame& f, const PictureFit& fit, int line, int column) {
  TerminalCell out;
  const int x = column - fit.left;
  if (x < 0 || x >= fit.columns || line < 0 || line >= fit.lines) return out;
  const double s = fit.pixelsPerDot;
  drawBraille(
      f,
      [&](int dx, int dy) {
        // The dot's square of pixels; every dot covers at least one.
        const int x0 = static_cast<int>((x * 2 + dx) * s), y0 = static_cast<int>((line * 4 + dy) * s);
        return DotBox{x0, y0, std::min(console::kPixelWidth, std::max(x0 + 1, static_cast<int>((x * 2 + dx + 1) * s))),
                      std::min(console::kPixelHeight, std::max(y0 + 1, static_cast<int>((line * 4 + dy + 1) * s)))};
      },
      [&](int p, int px, int py) { return p != 0 && underBlankCell(f, px, py); }, out);
  return out;
}

bool cellIsBlank(const console::Cell& c) { return (c.ch == ' ' || c.ch == 0) && c.bg == 0; }

int lowestWrittenRow(const console::Frame& f, int below) {
  for (int r = std::min(f.rows, below - 1); r > 1; --r)
    for (int c = 1; c <= console::kColumns; ++c)
      if (f.cell(r, c).ch != ' ' && f.cell(r, c).ch != 0) return r;
  return 1;
}

std::vector<int> windowRows(const console::Frame& f, int lines, int focus, int& top) {
  std::vector<int> rows;
  const int lowest = lowestWrittenRow(f);
  if (lines >= f.rows || lowest <= lines) {
    top = 1;
    for (int r = 1; r <= std::min(lines, f.rows); ++r) rows.push_back(r);
    return rows;
  }
  // On the graphics display the written rows under the picture keep their
  // lines too: the one above the lowest (a prompt, or the legend above a
  // status row), and on a taller terminal the others within the bottom
  // band (a second key line; on 20 lines or more, two).
  std::vector<int> kept;
  if (f.display == console::Display::Graphics && lines >= 6) {
    const int prompt = lowestWrittenRow(f, lowest);
    if (prompt > 1) kept.push_back(prompt);
    const std::size_t most = lines >= 20 ? 3 : lines >= 10 ? 2 : 1;
    for (int above = prompt > 1 ? lowestWrittenRow(f, prompt) : 0;
         above > 1 && lowest - above <= 4 && kept.size() < most; above = lowestWrittenRow(f, above))
      kept.insert(kept.begin(), above);
  }
  const int end = kept.empty() ? lowest : kept.front();  // the window's rows stop above them
  const int body = lines - 1 - static_cast<int>(kept.size());
  // A change on a kept row (a prompt, the legend) is in sight already: the
  // window stays where it is.
  if (focus >= end) focus = std::max(top, 1);
  focus = std::min(std::max(focus, 1), end - 1);
  if (focus < top) top = focus;
  if (focus > top + body - 1) top = focus - body + 1;
  top = std::max(1, std::min(top, end - body));
  for (int r = top; r < top + body && r < end; ++r) rows.push_back(r);
  rows.insert(rows.end(), kept.begin(), kept.end());
  rows.push_back(lowest);
  return rows;
}

char asciiStandIn(char32_t ch) {
  if (ch < 128) return static_cast<char>(ch);
  if (ch >= 0x2800 && ch <= 0x28FF) {  // braille: the picture
    int dots = 0;
    for (unsigned bits = ch - 0x2800; bits; bits &= bits - 1) ++dots;
    return dots >= 3 ? '#' : '.';
  }
  struct StandIn {
    const char32_t* from;
    char to;
  };
  static constexpr StandIn kStandIns[] = {
      {U"àáâãäåª", 'a'},   {U"ÀÁÂÃÄÅ", 'A'}, {U"èéêë", 'e'}, {U"ÈÉÊË", 'E'}, {U"ìíîï", 'i'}, {U"ÌÍÎÏ", 'I'},
      {U"òóôõöº°", 'o'},   {U"ÒÓÔÕÖ", 'O'},  {U"ùúûü", 'u'}, {U"ÙÚÛÜ", 'U'}, {U"çÇ", 'c'},   {U"ñÑ", 'n'},
      {U"ÿ", 'y'},         {U"ß", 's'},      {U"↑▲", '^'},   {U"↓▼", 'v'},   {U"→►", '>'},   {U"←◄", '<'},
      {U"░▒▓█▄▀▌▐■", '#'}, {U"─═", '-'},     {U"│║", '|'},   {U"·•", '.'},   {U"«", '<'},    {U"»", '>'},
  };
  for (const StandIn& s : kStandIns)
    for (const char32_t* p = s.from; *p; ++p)
      if (*p == ch) return s.to;
  if (ch >= 0x2500 && ch <= 0x257F) return '+';  // the other box corners and joints
  return '?';
}

std::string keyOfCurses(bool isKeyCode, std::uint32_t code) {
  namespace k = console::keys;
  if (isKeyCode) {
    switch (code) {
      case KEY_UP:
        return k::kUp;
      case KEY_DOWN:
        return k::kDown;
      case KEY_LEFT:
        return k::kLeft;
      case KEY_RIGHT:
        return k::kRight;
      case KEY_ENTER:
        return k::kEnter;
      case KEY_BACKSPACE:
        return k::kBackspace;
      default:
        break;
    }
    if (code == static_cast<std::uint32_t>(KEY_F(1))) return k::kF1;
    if (code == static_cast<std::uint32_t>(KEY_F(2))) return k::kF2;
    if (code == static_cast<std::uint32_t>(KEY_F(5))) return k::kF5;
    if (code == static_cast<std::uint32_t>(KEY_F(10))) return k::kF10;
    return {};
  }
  switch (code) {
    case 27:
      return k::kEsc;
    case '\r':
    case '\n':
      return k::kEnter;
    case 8:
    case 127:
      return k::kBackspace;
    default:
      break;
  }
  if (code < 32) return {};
  const int byte = console::cp437OfUnicode(static_cast<char32_t>(code));
  if (byte < 32) return {};
  return std::string(1, static_cast<char>(byte));
}

}  // namespace talverno::platform
