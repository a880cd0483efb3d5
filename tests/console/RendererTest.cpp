// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <zlib.h>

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
    // Eighty characters go on a row, and positions count from 1: character 200 lands on row 3,
    // column 41. Moving before each write keeps the layout independent of how the cursor advances.
    f.console.text.moveTo(1 + ch / 80, 1 + ch % 80);
    f.console.text.write(std::string(1, static_cast<char>(ch)));
  }
  const RgbImage img = render(f.console.frame, BlinkPhase::Shown, false);
  // The glyph height follows the row count: 25 rows of 16 make 400 pixels, 43 rows of 8 make 344.
  const int h = rows == 25 ? 16 : 8;
  ASSERT_EQ(img.height, rows * h);
  const auto& white = kPalette[15];
  const auto& blue = kPalette[1];
  for (int ch = 0; ch < 256; ++ch) {
    const std::uint8_t* glyph = glyphRows(static_cast<std::uint8_t>(ch), h);
    const int x0 = (ch % 80) * 8, y0 = (ch / 80) * h;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < 8; ++x) {
        // Pixels lie row by row, three bytes each. For character 200 at height 16, x0 is 320 and
        // y0 is 32.
        const std::uint8_t* p = &img.rgb[static_cast<std::size_t>(((y0 + y) * img.width + x0 + x) * 3)];
        // The top bit of a glyph row is its leftmost pixel, so 0x80 is shifted right by x.
        // Background pixels are checked as strictly as lit ones.
        const auto& want = (glyph[y] & (0x80 >> x)) ? white : blue;
        ASSERT_TRUE(p[0] == want[0] && p[1] == want[1] && p[2] == want[2]) << "char " << ch << " rows " << rows;
      }
  }
}

// The 8x16 glyphs as the console font file holds them, read here on their
// own: a gzip'd PSF1 file, a 4-byte header, then 256 glyphs of 16 rows.
std::vector<std::uint8_t> psfGlyphs() {
  gzFile f = gzopen(TALVERNO_PSF16_PATH, "rb");
  // An EXPECT, because ASSERT returns without a value and cannot be used in a function that
  // returns one. The lines below must therefore cope with a null f.
  EXPECT_NE(f, nullptr) << TALVERNO_PSF16_PATH;
  std::vector<std::uint8_t> bytes(4 + 256 * 16);
  // When the file did not open, got is 0 and the buffer keeps its zeros, so the checks below fail
  // without a crash. A full read is 4 + 256 * 16 = 4100 bytes.
  const int got = f ? gzread(f, bytes.data(), static_cast<unsigned>(bytes.size())) : 0;
  if (f) gzclose(f);
  EXPECT_EQ(got, static_cast<int>(bytes.size()));
  EXPECT_EQ(bytes[0], 0x36);  // the PSF1 magic
  EXPECT_EQ(bytes[1], 0x04);
  return std::vector<std::uint8_t>(bytes.begin() + 4, bytes.end());
}

TEST(Renderer, TheGlyphsAreTheFontFilesOwn) {
  const std::vector<std::uint8_t> font = psfGlyphs();
  // Glyphs follow each other without gaps, 16 bytes each, so character 0x41 begins at byte 65 * 16
  // = 1040 after the header.
  for (int ch = 0; ch < 256; ++ch)
    for (int row = 0; row < 16; ++row)
      ASSERT_EQ(glyphRows(static_cast<std::uint8_t>(ch), 16)[row], font[static_cast<std::size_t>(ch * 16 + row)])
          << "8x16 character " << ch << ", row " << row;
  // A few 8x8 glyphs, written out by hand.
  struct Glyph {
    std::uint8_t ch;
    // One byte a row, top row first, the high bit at the left: 0x38 is 00111000, three lit pixels
    // in columns 2 to 4 counted from 0.
    std::uint8_t rows[8];
  } glyphs[] = {
      {0x41, {0x38, 0x6c, 0xc6, 0xfe, 0xc6, 0xc6, 0xc6, 0x00}},  // A
      {0x8a, {0x30, 0x18, 0x7c, 0xc6, 0xfe, 0xc0, 0x7c, 0x00}},  // è
      {0xf8, {0x38, 0x6c, 0x6c, 0x38, 0x00, 0x00, 0x00, 0x00}},  // °
      {0x18, {0x18, 0x3c, 0x7e, 0x18, 0x18, 0x18, 0x18, 0x00}},  // up arrow
      {0x19, {0x18, 0x18, 0x18, 0x18, 0x7e, 0x3c, 0x18, 0x00}},  // down arrow
      {0xda, {0x00, 0x00, 0x00, 0x00, 0x1f, 0x18, 0x18, 0x18}},  // box corner
  };
  for (const Glyph& g : glyphs)
    for (int row = 0; row < 8; ++row)
      EXPECT_EQ(glyphRows(g.ch, 8)[row], g.rows[row]) << "8x8 character " << int{g.ch} << ", row " << row;
}

TEST(Renderer, DrawsAll256CharactersOfBothSizes) {
  checkAllGlyphs(25);
  checkAllGlyphs(43);
}

TEST(Renderer, ArrowsDegreeAndAccentedLettersHaveTheirOwnGlyphs) {
  for (int h : {16, 8}) {
    std::set<std::vector<std::uint8_t>> seen;
    // The arrows are given as their CP437 codes, which cp437 must pass through unchanged. The
    // other characters are UTF-8 and shrink to one byte each.
    for (char c : cp437("\x18\x19°àèéìòùA")) {
      const std::uint8_t* g = glyphRows(static_cast<std::uint8_t>(c), h);
      std::vector<std::uint8_t> rows(g, g + h);
      EXPECT_NE(rows, std::vector<std::uint8_t>(static_cast<std::size_t>(h), 0)) << int(static_cast<unsigned char>(c));
      // The set keeps equal glyphs once, so two characters sharing a shape would bring the size
      // below ten.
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
      // Only the first colour byte of a pixel is looked at, so the test needs a foreground in
      // which that byte is not zero.
      lit += shown.rgb[static_cast<std::size_t>((y * 640 + x) * 3)] != 0;
      EXPECT_EQ(hidden.rgb[static_cast<std::size_t>((y * 640 + x) * 3)], 0);
    }
  EXPECT_GT(lit, 0);
}

// A picture kept up to date by drawing only the changed area after each
// edit is the picture drawn whole: in text and graphics, with blinking text,
// the cursor moving and the display changing.
TEST(Renderer, DrawingOnlyTheChangedAreaKeepsThePictureWhole) {
  FakeConsole f;
  Console& c = f.console;
  // A copy, not a reference: it must stay as last drawn while the edits below change c.frame.
  Frame shown = c.frame;
  BlinkPhase shownPhase = BlinkPhase::Shown;
  // From here on this picture is only patched, apart from a change of height, so an area that was
  // too small in one step leaves an error that later steps can still show.
  RgbImage kept = render(shown, shownPhase, true);
  int step = 0;
  auto check = [&](BlinkPhase phase, const char* what) {
    // Compares what was last drawn with what is wanted now. The phase counts too, since a new
    // phase changes the picture even when the frame is the same.
    const PixelArea area = changedArea(shown, shownPhase, c.frame, phase);
    // A picture of another height cannot be patched, as when the graphics display replaces the
    // text one, so it is drawn whole first.
    if (kept.height != c.frame.pixelHeight()) kept = render(c.frame, phase, true);  // the front end starts again
    renderArea(c.frame, phase, true, area, kept);
    const RgbImage whole = render(c.frame, phase, true);
    EXPECT_EQ(kept.rgb, whole.rgb) << "after step " << step << ": " << what;
    // The text is compared as a std::string because == on two char pointers would compare
    // addresses. Only steps with this label must give an empty area; in the others a larger area
    // than needed would pass.
    if (what == std::string("nothing")) {
      EXPECT_TRUE(area.empty());
    }
    // Updated last, once the area has been worked out from the old values.
    shown = c.frame;
    shownPhase = phase;
    ++step;
  };
  check(BlinkPhase::Shown, "nothing");
  c.text.moveTo(3, 10);
  c.text.write("ABC");
  check(BlinkPhase::Shown, "text written");
  c.text.setColors(30, 0);
  c.text.moveTo(20, 70);
  c.text.write("#");
  check(BlinkPhase::Shown, "a blinking cell");
  // Nothing is written before this step: the phase alone changes, and the blinking cell must be
  // found from that.
  check(BlinkPhase::Hidden, "the blink phase");
  c.frame.cursorShown = true;
  c.frame.cursorRow = 5;
  c.frame.cursorColumn = 7;
  check(BlinkPhase::Hidden, "the cursor shown in the hidden phase");
  check(BlinkPhase::Shown, "the cursor blinking on");
  c.frame.cursorRow = 9;
  check(BlinkPhase::Shown, "the cursor moved");
  c.frame.cursorShown = false;
  check(BlinkPhase::Shown, "the cursor hidden");
  c.drawing.enter(60);
  check(BlinkPhase::Shown, "the graphics display");
  c.drawing.circle({320, 240}, 100, 14);
  check(BlinkPhase::Shown, "a circle");
  c.drawing.line({0, 479}, {639, 479}, 13, 0xFFFF);
  c.frame.cursorShown = true;
  // Two edits far apart in one step: the area has to take in the bottom pixel row as well as the
  // cursor.
  check(BlinkPhase::Shown, "the last row and the cursor");
  check(BlinkPhase::Shown, "nothing");
}

TEST(Cp437, ConvertsTheLettersOfTheScreens) {
  EXPECT_EQ(cp437("è°à"), "\x8a\xf8\x85");
  // Codes 0x18 and 0x19 turn into arrows, not into the control characters that have those numbers
  // in ASCII.
  EXPECT_EQ(utf8FromCp437("\x8a\xf8\x85\x18\x19"), "è°à↑↓");
  // The euro sign has no place in CP437, and -1 cannot be mistaken for a character code.
  EXPECT_EQ(cp437OfUnicode(U'€'), -1);
}

}  // namespace
}  // namespace talverno::console
