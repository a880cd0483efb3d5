// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <string>

#include "console/Font.hpp"
#include "support/FakeConsole.hpp"

namespace talverno::console {
namespace {

using testing::FakeConsole;

TEST(TextScreen, PendingWrapAfterColumn80) {
  FakeConsole f;
  TextScreen& t = f.console.text;
  t.moveTo(5, 1);
  t.write(std::string(80, 'a'));
  EXPECT_EQ(t.row(), 5);  // the cursor waits in column 81 of the same row
  EXPECT_EQ(t.column(), 81);
  t.writeLine();
  t.writeLine("next");
  EXPECT_EQ(f.row(6).substr(0, 4), "next");  // no blank row between
  t.moveTo(8, 80);
  t.write("xy");  // the second character wraps to the next row
  EXPECT_EQ(f.row(8)[79], 'x');
  EXPECT_EQ(f.row(9)[0], 'y');
}

TEST(TextScreen, ALineEndOnTheWindowBottomScrollsOnlyTheWindow) {
  FakeConsole f;
  TextScreen& t = f.console.text;
  t.moveTo(1, 1);
  t.write("top");
  t.moveTo(25, 1);
  t.write("bottom");
  t.setWindow(10, 12);
  t.writeLine("one");
  t.writeLine("two");
  t.writeLine("three");  // written on row 12, then the window scrolls
  EXPECT_EQ(f.row(10).substr(0, 3), "two");
  EXPECT_EQ(f.row(11).substr(0, 5), "three");
  EXPECT_EQ(f.row(12), std::string(80, ' '));
  EXPECT_EQ(f.row(1).substr(0, 3), "top");
  EXPECT_EQ(f.row(25).substr(0, 6), "bottom");
  t.clear();  // only the window
  EXPECT_EQ(f.row(11), std::string(80, ' '));
  EXPECT_EQ(f.row(1).substr(0, 3), "top");
  EXPECT_EQ(t.row(), 10);
}

TEST(TextScreen, RowsAndDisplaySwitchesClearOnlyOnChange) {
  FakeConsole f;
  TextScreen& t = f.console.text;
  t.moveTo(3, 1);
  t.write("kept");
  t.setRows(25);  // the same rows: nothing changes
  t.selectText();
  EXPECT_EQ(f.row(3).substr(0, 4), "kept");
  t.setRows(43);
  EXPECT_EQ(f.console.frame.rows, 43);
  EXPECT_EQ(f.row(3), std::string(80, ' '));
  t.moveTo(3, 1);
  t.write("again");
  f.console.drawing.enter(30);
  EXPECT_EQ(f.console.frame.display, Display::Graphics);
  EXPECT_EQ(f.row(3), std::string(80, ' '));
  f.console.drawing.pixel({100, 100}, 4);
  f.console.drawing.enter(30);  // the same display and rows keep the picture
  EXPECT_EQ(f.console.frame.pixel(100, 100), 4);
  f.console.drawing.enter(60);
  EXPECT_EQ(f.console.frame.pixel(100, 100), 0);
}

TEST(TextScreen, TextOnTheGraphicsDisplayPaintsWholeCells) {
  FakeConsole f;
  f.console.drawing.enter(30);
  DrawingView& d = f.console.drawing;
  for (int y = 464; y < 480; ++y)
    for (int x = 0; x < 640; ++x) d.pixel({static_cast<double>(x), static_cast<double>(y)}, 4);
  f.console.text.moveTo(30, 3);
  f.console.text.write("A ");
  // Cells 3 and 4 of row 30 (x 16..31, y 464..479) show the glyphs in 15 on 0.
  const std::uint8_t* glyph = glyphRows('A', 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 8; ++x) {
      EXPECT_EQ(f.console.frame.pixel(16 + x, 464 + y), (glyph[y] & (0x80 >> x)) ? 15 : 0);
      EXPECT_EQ(f.console.frame.pixel(24 + x, 464 + y), 0);
    }
  EXPECT_EQ(f.console.frame.pixel(15, 470), 4);  // before the first character
  EXPECT_EQ(f.console.frame.pixel(32, 470), 4);  // after the last
  // Clearing a narrowed window blanks the pixels of its rows only.
  f.console.text.setWindow(30, 30);
  f.console.text.clear();
  EXPECT_EQ(f.console.frame.pixel(200, 470), 0);
}

}  // namespace
}  // namespace talverno::console
