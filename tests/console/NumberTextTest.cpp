// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include <cmath>

#include "console/Failure.hpp"
#include "console/NumberText.hpp"

namespace talverno::console {
namespace {

// Checks the conversions between numbers and their text, both ways, and the narrowing to 16-bit
// integers and single precision. Tables pair each value with the exact text expected, since a file
// or a screen shows every digit. Values that do not fit raise RuntimeFailure, while text that is
// no number gives an empty optional.
struct TextCase {
  double value;
  Precision precision;
  const char* text;
};

TEST(NumberText, WritesTheFileForm) {
  // Single keeps up to 7 significant digits and Double up to 15, with E and D as their exponent
  // letters. Single values are rounded to float first: 83.33333333 becomes about 83.3333359, hence
  // 83.33334. A small fraction stays plain while its decimals fit: .0000001 has seven, 1E-08 would
  // need eight.
  const TextCase cases[] = {
      {200, Precision::Single, "200"},
      {48, Precision::Single, "48"},
      {0.03125, Precision::Single, ".03125"},
      {0.001953125, Precision::Single, "1.953125E-03"},
      {0.0001, Precision::Single, ".0001"},
      {2.5, Precision::Double, "2.5"},
      {1.0 / 3.0, Precision::Double, ".333333333333333"},
      {1.0 / 3.0, Precision::Single, ".3333333"},
      {0, Precision::Single, "0"},
      {0, Precision::Double, "0"},
      {-2.5, Precision::Single, "-2.5"},
      {-0.03125, Precision::Single, "-.03125"},
      {9999999.5, Precision::Single, "1E+07"},  // a carry out of the first digit
      {9999999, Precision::Single, "9999999"},
      {10000000, Precision::Single, "1E+07"},
      {12345678, Precision::Single, "1.234568E+07"},
      {0.0000001, Precision::Single, ".0000001"},
      {0.00000001, Precision::Single, "1E-08"},
      {0.000001, Precision::Single, ".000001"},
      {0.0000012345, Precision::Single, "1.2345E-06"},
      {1e100, Precision::Double, "1D+100"},
      {123456789012345.0, Precision::Double, "123456789012345"},
      {1234567890123456.0, Precision::Double, "1.23456789012346D+15"},
      {1000.0 / 12.0, Precision::Double, "83.3333333333333"},
      {83.33333333, Precision::Single, "83.33334"},
      {0.99999999995, Precision::Double, ".99999999995"},
      {360.0 / 7.0, Precision::Single, "51.42857"},
      {2.9999998, Precision::Single, "3"},
  };
  for (const auto& c : cases) EXPECT_EQ(numberText(c.value, c.precision), c.text) << "value " << c.value;
}

TEST(NumberText, ScreenFormHasBlanksAround) {
  // The leading blank stands where a minus sign would go, so -1.5 has none, and a blank always
  // follows the number.
  EXPECT_EQ(screenNumber(200.0f), " 200 ");
  EXPECT_EQ(screenNumber(0.03125f), " .03125 ");
  EXPECT_EQ(screenNumber(-1.5, Precision::Single), "-1.5 ");
  EXPECT_EQ(screenNumber(123456789012.0, Precision::Double), " 123456789012 ");
}

TEST(NumberText, ParsesNumbersInEveryForm) {
  // D is read as an exponent like E, in either case, so what numberText writes for Double can be
  // read back.
  const std::pair<const char*, double> ok[] = {
      {"200", 200},      {".03125", 0.03125}, {"1.953125E-03", 0.001953125},
      {"1D+100", 1e100}, {"-2", -2},          {"+3.5", 3.5},
      {"  7  ", 7},      {"5.", 5},           {"2e3", 2000},
      {"1.5d-1", 0.15},
  };
  for (auto [text, value] : ok) {
    auto v = parseNumberText(text);
    ASSERT_TRUE(v.has_value()) << text;
    EXPECT_DOUBLE_EQ(*v, value) << text;
  }
  // The whole text has to be a number: "12x" is not cut down to 12, nor "1,5" to 1. A point
  // without digits and an exponent letter without digits are refused as well.
  for (const char* bad : {"", "abc", ".", "1.2.3", "1E", "12x", "- 1", "1,5"})
    EXPECT_FALSE(parseNumberText(bad).has_value()) << bad;
}

TEST(NumberText, ConvertsToIntegersHalvesToEven) {
  EXPECT_EQ(toInt16(2.5), 2);
  EXPECT_EQ(toInt16(3.5), 4);
  EXPECT_EQ(toInt16(-2.5), -2);
  // The range is tested after rounding: 32767.4 goes down to 32767 and fits, while 32767.5 is a
  // tie that goes to the even 32768 and does not.
  EXPECT_EQ(toInt16(32767.4), 32767);
  EXPECT_THROW(toInt16(32767.5), RuntimeFailure);
  EXPECT_EQ(toInt16(-32768), -32768);
  EXPECT_THROW(toInt16(-32769), RuntimeFailure);
  // The largest float is about 3.4E38. The same 1e39 is an ordinary double, so the loop below
  // skips it for Double.
  EXPECT_THROW(toSingle(1e39), RuntimeFailure);
  // Non-finite values are never written as numbers.
  for (double v : {HUGE_VAL, -HUGE_VAL, std::nan(""), 1e39})
    for (Precision p : {Precision::Single, Precision::Double})
      if (!(p == Precision::Double && v == 1e39)) {
        EXPECT_THROW(numberText(v, p), RuntimeFailure) << v;
      }
}

}  // namespace
}  // namespace talverno::console
