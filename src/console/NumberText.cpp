// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/NumberText.hpp"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "console/Failure.hpp"

namespace talverno::console {
namespace {

struct Digits {
  std::string d;  // significant digits, no trailing zeros, at least one
  int e = 0;      // power of ten of the last digit
};

// The value's digits rounded to `keep` significant digits by the first dropped
// digit alone (5 or more rounds up, with carry).
Digits roundedDigits(double magnitude, int keep) {
  if (magnitude == 0.0) return {"0", 0};
  char buf[160];
  std::snprintf(buf, sizeof buf, "%.110e", magnitude);
  std::string all;
  const char* p = buf;
  for (; *p && *p != 'e'; ++p)
    if (*p >= '0' && *p <= '9') all += *p;
  int exp10 = std::atoi(p + 1);  // power of ten of the first digit
  std::string kept = all.substr(0, static_cast<std::size_t>(keep));
  if (all[static_cast<std::size_t>(keep)] >= '5') {
    int i = keep - 1;
    while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9') kept[static_cast<std::size_t>(i--)] = '0';
    if (i < 0) {
      kept = "1";
      ++exp10;
    } else {
      ++kept[static_cast<std::size_t>(i)];
    }
  }
  while (kept.size() > 1 && kept.back() == '0') kept.pop_back();
  return {kept, exp10 - static_cast<int>(kept.size()) + 1};
}

}  // namespace

std::string numberText(double value, Precision precision) {
  const int p = precision == Precision::Single ? 7 : 15;
  if (precision == Precision::Single) value = static_cast<float>(value);
  // An infinity or a NaN is no number to show or store: it was computed
  // from values that cannot be used.
  if (!std::isfinite(value)) throw RuntimeFailure("a value that is not a finite number");
  Digits g = roundedDigits(std::fabs(value), p);
  const int n = static_cast<int>(g.d.size());
  const int e = g.e;
  std::string out = value < 0 && g.d != "0" ? "-" : "";
  if (std::abs(e) <= p && e + n <= p) {
    if (e + n >= 1) {
      if (e >= 0) {
        out += g.d + std::string(static_cast<std::size_t>(e), '0');
      } else {
        out += g.d.substr(0, static_cast<std::size_t>(e + n)) + "." + g.d.substr(static_cast<std::size_t>(e + n));
      }
    } else {
      out += "." + std::string(static_cast<std::size_t>(-(e + n)), '0') + g.d;
    }
  } else {
    out += g.d.substr(0, 1);
    if (n > 1) out += "." + g.d.substr(1);
    out += precision == Precision::Single ? "E" : "D";
    int x = e + n - 1;
    out += x < 0 ? "-" : "+";
    std::string digits = std::to_string(std::abs(x));
    out += (digits.size() < 2 ? "0" : "") + digits;
  }
  return out;
}

std::string screenNumber(double value, Precision precision) {
  std::string t = numberText(value, precision);
  return (t[0] == '-' ? "" : " ") + t + " ";
}

std::string roundedNumber(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  if (!std::isfinite(rounded) || std::fabs(rounded) > 1e15)
    return numberText(value, Precision::Double);  // throws for no number
  // Significant digits enough for the places kept, but no more than a double holds.
  const double digits = std::floor(std::log10(std::max(std::fabs(rounded), 1.0))) + 1 + decimals;
  if (rounded == 0) return "0";
  return numberText(rounded, digits <= 7 ? Precision::Single : Precision::Double);
}

std::optional<double> parseNumberText(std::string_view text) {
  std::size_t i = 0, n = text.size();
  while (i < n && text[i] == ' ') ++i;
  while (n > i && text[n - 1] == ' ') --n;
  if (i == n) return std::nullopt;
  std::string norm;
  if (text[i] == '+' || text[i] == '-') norm += text[i++];
  bool digits = false;
  while (i < n && text[i] >= '0' && text[i] <= '9') {
    norm += text[i++];
    digits = true;
  }
  if (i < n && text[i] == '.') {
    norm += text[i++];
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      norm += text[i++];
      digits = true;
    }
  }
  if (!digits) return std::nullopt;
  if (i < n && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    norm += 'e';
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) norm += text[i++];
    bool expDigits = false;
    while (i < n && text[i] >= '0' && text[i] <= '9') {
      norm += text[i++];
      expDigits = true;
    }
    if (!expDigits) return std::nullopt;
  }
  if (i != n) return std::nullopt;
  if (norm == "." || norm == "-." || norm == "+.") return std::nullopt;
  return std::strtod(norm.c_str(), nullptr);
}

bool fitsInt16(double value) {
  double r = std::nearbyint(value);  // default rounding: halves to even
  return std::isfinite(r) && r >= -32768.0 && r <= 32767.0;
}

std::int16_t toInt16(double value) {
  if (!fitsInt16(value)) throw RuntimeFailure("overflow converting to a 16-bit integer");
  return static_cast<std::int16_t>(std::nearbyint(value));
}

float toSingle(double value) {
  if (!std::isfinite(value) || std::fabs(value) > FLT_MAX)
    throw RuntimeFailure("overflow converting to single precision");
  return static_cast<float>(value);
}

}  // namespace talverno::console
