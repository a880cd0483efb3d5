// SPDX-License-Identifier: GPL-2.0-or-later
#include <gtest/gtest.h>

#include "console/RowTemplate.hpp"

namespace talverno::console {
namespace {

// Checks formatRow by comparing whole rows: number fields round and right-align, a number too wide
// for its field keeps its digits behind a %, and text fields cut or pad to a width that counts
// both backslashes.
TEST(RowTemplate, FormatsNumberAndTextFields) {
  struct Case {
    const char* tmpl;
    std::vector<RowValue> values;
    const char* row;
  } cases[] = {
      {"###.##", {3.14159}, "  3.14"},
      {"###.##", {-3.14159}, " -3.14"},
      {"###.##", {0.5}, "  0.50"},
      {"####.###", {18.47759}, "  18.478"},
      {"####.###", {-7.65367}, "  -7.654"},
      {"####.###", {-0.0001}, "   0.000"},
      {"####", {199.6}, " 200"},
      {"####", {-1.0}, "  -1"},
      {"###", {12345.0}, "%12345"},
      {"###", {1000.0}, "%1000"},
      {"##", {-10.0}, "%-10"},
      {"a ## b", {7.0}, "a  7 b"},
      {"[\\  \\]", {std::string("abcdef")}, "[abcd]"},
      {"[\\    \\]", {std::string("ab")}, "[ab    ]"},
      {"\\ \\ ###", {std::string("xyz"), 5.0}, "xyz   5"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatRow(c.tmpl, c.values), c.row) << c.tmpl;
}

TEST(RowTemplate, AWideNumberMovesTheRestOfTheRowRight) {
  // 1000 needs four places in a field of three, so with its % it takes five and pushes the rest
  // along.
  EXPECT_EQ(formatRow("|###|##|", {1000.0, 5.0}), "|%1000| 5|");
}

}  // namespace
}  // namespace talverno::console
