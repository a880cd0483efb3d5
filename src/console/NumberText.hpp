// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The number text form: how every number becomes text on screen and in files,
// how typed and stored numbers are read, and the checked conversions between
// the three number kinds (16-bit integer, single and double precision).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace talverno::console {

enum class Precision { Single, Double };

// File form: at most 7 (single) or 15 (double) significant digits, no zero
// before the point, E or D exponent outside the fixed range, no blanks.
std::string numberText(double value, Precision precision);

// Screen form: a blank (or the minus sign) before, a blank after.
std::string screenNumber(double value, Precision precision);
inline std::string screenNumber(float value) { return screenNumber(value, Precision::Single); }
inline std::string screenNumber(double value) { return screenNumber(value, Precision::Double); }
inline std::string screenNumber(int value) { return screenNumber(static_cast<double>(value), Precision::Single); }

// A measured value in the number text form, without blanks: rounded to
// `decimals` places first, so that no exponent and no noise digit shows
// (2.5 degrees, .03125 seconds; 0 for what rounds to nothing).
std::string roundedNumber(double value, int decimals);

// Reads a decimal number: optional sign, digits with an optional point (no
// zero needed before it), optional exponent E or D with sign and digits.
// Leading and trailing blanks are allowed. nullopt when it is not a number.
std::optional<double> parseNumberText(std::string_view text);

// Round to nearest, halves to even; outside -32768..32767 throws RuntimeFailure.
std::int16_t toInt16(double value);
// Nearest single-precision value; outside its range throws RuntimeFailure.
float toSingle(double value);
// Whether a value rounds to a 16-bit integer without overflow.
bool fitsInt16(double value);

}  // namespace talverno::console
