// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/RowTemplate.hpp"

#include <cmath>
#include <cstdio>

#include "console/Failure.hpp"

namespace talverno::console {
namespace {

// Fills a row template from left to right, each field taking the next value: a run of # with an
// optional point is a number, a pair of backslashes a text, and other characters are copied. A
// missing value or one of the wrong kind throws; surplus values are ignored.
std::string numberField(double value, int width, int decimals) {
  char buf[400];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
  std::string text = buf;
  if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);  // no "-0.00"
  // A number too wide is shown whole: 1234.5 in ##.# becomes %1234.5 and pushes the rest of the
  // row right.
  if (static_cast<int>(text.size()) > width) return "%" + text;
  return std::string(static_cast<std::size_t>(width) - text.size(), ' ') + text;
}

}  // namespace

std::string formatRow(std::string_view tmpl, const std::vector<RowValue>& values) {
  std::string out;
  std::size_t next = 0;
  for (std::size_t i = 0; i < tmpl.size();) {
    char c = tmpl[i];
    if (c == '#') {
      std::size_t start = i;
      int decimals = -1;
      // A point counts only before another #: ###.## has width 6 and 2 decimals, while the point
      // ending ##. is copied.
      while (i < tmpl.size() &&
             (tmpl[i] == '#' || (tmpl[i] == '.' && decimals < 0 && i + 1 < tmpl.size() && tmpl[i + 1] == '#'))) {
        if (tmpl[i] == '.')
          decimals = 0;
        else if (decimals >= 0)
          ++decimals;
        ++i;
      }
      if (next >= values.size() || !std::holds_alternative<double>(values[next]))
        throw RuntimeFailure("row template: a number field without a number");
      out += numberField(std::get<double>(values[next++]), static_cast<int>(i - start), decimals < 0 ? 0 : decimals);
    } else if (c == '\\') {
      std::size_t close = tmpl.find('\\', i + 1);
      if (close == std::string_view::npos) {
        out += c;
        ++i;
        continue;
      }
      std::size_t width = close - i + 1;
      if (next >= values.size() || !std::holds_alternative<std::string>(values[next]))
        throw RuntimeFailure("row template: a text field without a text");
      std::string text = std::get<std::string>(values[next++]);
      // Cuts a longer text as well as padding a shorter one.
      text.resize(width, ' ');
      out += text;
      i = close + 1;
    } else {
      out += c;
      ++i;
    }
  }
  return out;
}

}  // namespace talverno::console
