// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

// GCC 12 at -O3 sees a memcmp of unbounded size inside std::set<std::vector>'s
// comparison, which cannot happen (GCC bug 105705).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wstringop-overread"
#endif

#include <set>
#include <string>
#include <vector>

#include "console/Cp437.hpp"
#include "console/Font.hpp"
#include "console/Renderer.hpp"
#include "support/FakeConsole.hpp"

namespace talverno::console {
namespace {

using testing::FakeConsole;

// Renders all 256 characters and checks every cell against its glyph.
void checkAllGlyphs(int rows) {
  FakeConsole f;
  f.console.text.setRows(rows);
  f.console.text.setColors(15, 1);
  for (int ch = 0; ch < 256; ++ch) {
    f.console.text.moveTo(1 + ch / 80, 1 + ch % 80);
    f.console.text.write(std::string(1, static_cast<char>(ch)));
  }
  const RgbImage img = render(f.console.frame, BlinkPhase::Shown, false);
  const int h = rows == 25 ? 16 : 8;
  ASSERT_EQ(img.height, rows * h);
  const auto& white = kPalette[15];
  const auto& blue = kPalette[1];
  for (int ch = 0; ch < 256; ++ch) {
    const std::uint8_t* glyph = glyphRows(static_cast<std::uint8_t>(ch), h);
    const int x0 = (ch % 80) * 8, y0 = (ch / 80) * h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 8; ++x) {
        const std::uint8_t* p = &img.rgb[static_cast<std::size_t>(((y0 + y) * img.width + x0 + x) * 3)];
        const auto& want = (glyph[y] & (0x80 >> x)) ? white : blue;
        ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) << "char " << ch << " rows " << rows;
      }
  }
}

TEST(Renderer, DrawsAll256CharactersOfBothSizes) {
  checkAllGlyphs(25);
  checkAllGlyphs(43);
}

TEST(Renderer, ArrowsDegreeAndAccentedLettersHaveTheirOwnGlyphs) {
  for (int h : {16, 8}) {
    std::set<std::vector<std::uint8_t>> seen;
    for (char c : cp437("\x18\x19°àèéìòùA")) {
      const std::uint8_t* g = glyphRows(static_cast<std::uint8_t>(c), h);
      std::vector<std::uint8_t> rows(g, g + h);
      EXPECT_NE(rows, std::vector<std::uint8_t>(static_cast<std::size_t>(h), 0)) << int(static_cast<unsigned char>(c));
      seen.insert(rows);
    }
    EXPECT_EQ(seen.size(), 10u);  // all different
  }
}

TEST(Renderer, BlinkingForegroundHidesInTheHiddenPhase) {
  FakeConsole f;
  f.console.text.setColors(30, 0);
  f.console.text.moveTo(1, 1);
  f.console.text.write("#");
  const RgbImage shown = render(f.console.frame, BlinkPhase::Shown, false);
  const RgbImage hidden = render(f.console.frame, BlinkPhase::Hidden, false);
  int lit = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      lit += shown.rgb[static_cast<std::size_t>((y * 640 + x) * 3)] != 0;
      EXPECT_EQ(hidden.rgb[static_cast<std::size_t>((y * 640 + x) * 3)], 0);
    }
  EXPECT_GT(lit, 0);
}

TEST(Cp437, ConvertsTheLettersOfTheScreens) {
  EXPECT_EQ(cp437("è°à"), "\x8a\xf8\x85");
  EXPECT_EQ(utf8FromCp437("\x8a\xf8\x85\x18\x19"), "è°à↑↓");
  EXPECT_EQ(cp437OfUnicode(U'€'), -1);
}

}  // namespace
}  // namespace talverno::console
