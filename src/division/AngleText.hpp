// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Angles as machinists write them: decimal degrees (12.5) or degrees,
// minutes and seconds (12 30 15, 12°30'15", 12d30m15s), held exactly in
// whole units of a ten-millionth of a second of arc, so that a program of
// increments adds up without error and the whole-step test is exact.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talverno {

inline constexpr std::int64_t kAngleUnitsPerSecond = 10'000'000;
inline constexpr std::int64_t kAngleUnitsPerDegree = 3600 * kAngleUnitsPerSecond;
inline constexpr std::int64_t kAngleUnitsPerTurn = 360 * kAngleUnitsPerDegree;

// An angle text without sign (CP437 or UTF-8: the degree sign either way);
// nullopt when it is not one. Minutes and seconds are below 60; only the
// last part may have decimals; `blanksAllowed` false refuses the blank-
// separated form (inside a program, where blanks separate increments).
std::optional<std::int64_t> parseAngle(std::string_view text, bool blanksAllowed = true);
// Why parseAngle refuses a text: None when it takes it.
enum class AngleFault { None, NotAnAngle, SixtyOrMore };
AngleFault angleFault(std::string_view text, bool blanksAllowed = true);

// An angle text with an optional leading + or -.
struct SignedAngle {
  std::int64_t units = 0;
  char sign = 0;  // '+', '-', or 0 when none was typed
};
// `fault`, when given, says why a text is refused.
std::optional<SignedAngle> parseSignedAngle(std::string_view text, AngleFault* fault = nullptr);

inline double degreesOf(std::int64_t units) { return static_cast<double>(units) / kAngleUnitsPerDegree; }

// Degrees as D°MM'SS" (UTF-8), rounded to the second, "-" in front of a
// negative angle that rounds to a second or more.
std::string dmsText(double degrees);

// A program of increments: "30 x4 45 60x2" is 30, 30, 30, 30, 45, 60, 60.
struct AngleProgram {
  std::vector<std::int64_t> increments;  // each more than 0
  std::string badItem;                   // the first item that is not an increment, "" when none
  // An increment of more than a turn is refused too (no sum can then
  // overflow); this is the total the program came to with it, degrees.
  double pastTurnDegrees = 0;
};
// At most kMostProgramIncrements increments, each of at most a turn; a
// longer program is refused with its repeat as the bad item, a larger
// increment with its own.
inline constexpr std::size_t kMostProgramIncrements = 100000;
AngleProgram parseAngleProgram(std::string_view text);

}  // namespace talverno
