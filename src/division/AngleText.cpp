// SPDX-License-Identifier: GPL-2.0-or-later
#include "division/AngleText.hpp"

#include <cmath>
#include <cstdio>

namespace talverno {
namespace {

// Turns angle text into whole angle units, writes degrees back as text, and expands a program into
// its list of increments. parseAngleText does the reading: it splits the text into numbers with
// optional unit marks, settles each one's unit, then adds them up. parseAngle, angleFault and
// parseSignedAngle wrap it, and parseAngleProgram cuts its text at blanks and hands each item's
// angle to parseAngle. Parsing stays in integers, with 128 bits for the products of long decimals.
__extension__ typedef __int128 Wide;

// The order matters: parseAngleText compares these values as integers and adds one to get the next
// smaller unit.
enum class Unit { None, Degree, Minute, Second };

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// One number of an angle text: its whole digits, its decimals.
struct Part {
  std::string whole, fraction;
  bool hasPoint = false;
  Unit unit = Unit::None;
};

// The unit mark at `text[i]`, advancing past it; Unit::None when none.
Unit unitMark(std::string_view text, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  if (c == 0xF8 || c == 'd' || c == 'D') {  // CP437 degree sign
    ++i;
    return Unit::Degree;
  }
  // The sign takes two bytes in UTF-8, so both are checked and skipped together.
  if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xB0) {  // UTF-8 degree sign
    i += 2;
    return Unit::Degree;
  }
  // Tested before the single prime; otherwise 15'' would read as 15 minutes followed by a stray
  // mark and be refused.
  if (c == '\'' && i + 1 < text.size() && text[i + 1] == '\'') {  // two primes for seconds
    i += 2;
    return Unit::Second;
  }
  if (c == '\'' || c == 'm' || c == 'M') {
    ++i;
    return Unit::Minute;
  }
  if (c == '"' || c == 's' || c == 'S') {
    ++i;
    return Unit::Second;
  }
  return Unit::None;
}

std::int64_t unitsOf(Unit u) {
  return u == Unit::Degree   ? kAngleUnitsPerDegree
         : u == Unit::Minute ? 60 * kAngleUnitsPerSecond
                             : kAngleUnitsPerSecond;
}

// The part's value in angle units, rounded to the unit; nullopt when too large.
std::optional<std::int64_t> partUnits(const Part& p) {
  // The digit limits keep the result within 64 bits: 9,999,999 degrees is about 3.6e17 units.
  // Fifteen decimals can bring the product below to about 7e25, hence Wide.
  if (p.whole.size() > 7 || p.fraction.size() > 15) return std::nullopt;
  Wide whole = 0, fraction = 0, scale = 1;
  for (char c : p.whole) whole = whole * 10 + (c - '0');
  for (char c : p.fraction) {
    fraction = fraction * 10 + (c - '0');
    scale *= 10;
  }
  const Wide per = unitsOf(p.unit);
  // Adding half the divisor rounds halves up. For 0.00000005 seconds, fraction is 5, scale 1e8 and
  // per 1e7, so (1e8 + 1e8) / 2e8 gives 1 unit.
  const Wide value = whole * per + (fraction * per * 2 + scale) / (scale * 2);
  return static_cast<std::int64_t>(value);
}

// The angle in units, or nullopt with `fault` saying why.
std::optional<std::int64_t> parseAngleText(std::string_view text, bool blanksAllowed, AngleFault& fault) {
  // Set in advance so that each early return reports it; only the sixty test and the successful
  // end change it.
  fault = AngleFault::NotAnAngle;
  std::size_t i = 0;
  auto skipBlanks = [&] {
    bool any = false;
    while (i < text.size() && text[i] == ' ') {
      ++i;
      any = true;
    }
    return any;
  };
  skipBlanks();
  std::vector<Part> parts;
  while (i < text.size()) {
    Part p;
    while (i < text.size() && isDigit(text[i])) p.whole += text[i++];
    if (i < text.size() && text[i] == '.') {
      p.hasPoint = true;
      ++i;
      while (i < text.size() && isDigit(text[i])) p.fraction += text[i++];
    }
    // Either side of the point may be missing, so ".5" and "5." pass, but a lone point or a stray
    // character does not.
    if (p.whole.empty() && p.fraction.empty()) return std::nullopt;
    if (i < text.size()) p.unit = unitMark(text, i);
    parts.push_back(p);
    const bool blank = skipBlanks();
    if (i < text.size() && !blank && p.unit == Unit::None) return std::nullopt;  // "12x", "1.2.3"
    // Blanks at the end are accepted even here, because nothing follows them.
    if (blank && !blanksAllowed && i < text.size()) return std::nullopt;
  }
  if (parts.empty() || parts.size() > 3) return std::nullopt;
  // Unmarked parts take the next place after the one before: D, then M, then S.
  Unit last = Unit::None;
  std::int64_t total = 0;
  for (std::size_t k = 0; k < parts.size(); ++k) {
    Part& p = parts[k];
    // "30m 15" makes the 15 seconds. After seconds the value passes Unit::Second, and the next
    // test refuses it.
    if (p.unit == Unit::None) p.unit = static_cast<Unit>(static_cast<int>(last) + 1);
    // Units must strictly descend in size, so a repeated unit or "15s 12d" is refused.
    if (static_cast<int>(p.unit) <= static_cast<int>(last) || static_cast<int>(p.unit) > static_cast<int>(Unit::Second))
      return std::nullopt;
    if (p.hasPoint && k + 1 != parts.size()) return std::nullopt;  // decimals only in the last part
    const auto v = partUnits(p);
    if (!v) return std::nullopt;
    // The limit applies after rounding: 59.99999996 seconds rounds to 60 and is refused. Degrees
    // have no limit here, so callers check for a full turn themselves.
    if (p.unit != Unit::Degree && *v >= 60 * unitsOf(p.unit)) {
      fault = AngleFault::SixtyOrMore;
      return std::nullopt;
    }
    total += *v;
    last = p.unit;
  }
  fault = AngleFault::None;
  return total;
}

}  // namespace

std::optional<std::int64_t> parseAngle(std::string_view text, bool blanksAllowed) {
  AngleFault fault;
  return parseAngleText(text, blanksAllowed, fault);
}

AngleFault angleFault(std::string_view text, bool blanksAllowed) {
  AngleFault fault;
  parseAngleText(text, blanksAllowed, fault);
  return fault;
}

std::optional<SignedAngle> parseSignedAngle(std::string_view text, AngleFault* fault) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  SignedAngle a;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) a.sign = text[i++];
  AngleFault why;
  // Blanks between the sign and the number are skipped there, so "- 30" is accepted; a second sign
  // is not.
  const auto units = parseAngleText(text.substr(i), true, why);
  if (fault) *fault = why;
  if (!units) return std::nullopt;
  a.units = *units;
  return a;
}

std::string dmsText(double degrees) {
  // Rounding the total before splitting it lets the carry run through: 29.99999 degrees becomes
  // 108000 seconds and prints as 30 degrees, not as 60 seconds.
  const long long seconds = std::llround(std::fabs(degrees) * 3600.0);
  char text[48];
  std::snprintf(text, sizeof text, "%s%lld°%02lld'%02lld\"", degrees < 0 && seconds > 0 ? "-" : "", seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  return text;
}

AngleProgram parseAngleProgram(std::string_view text) {
  AngleProgram program;
  std::size_t i = 0;
  // Drops what was gathered so far, so a refused program never leaves a partial list.
  auto refuse = [&](std::string_view item) {
    program.increments.clear();
    program.badItem = std::string(item);
    return program;
  };
  while (true) {
    while (i < text.size() && text[i] == ' ') ++i;
    if (i >= text.size()) break;
    std::size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    const std::string_view item = text.substr(i, end - i);
    i = end;
    // An increment, a repeat of the one before ("x4"), or both ("60x2").
    const std::size_t x = item.find_first_of("xX");
    const std::string_view angle = item.substr(0, x);
    long repeat = 1;
    if (x != std::string_view::npos) {
      const std::string_view count = item.substr(x + 1);
      // Six digits at most keep repeat below a million, so the sum cannot overflow.
      if (count.empty() || count.size() > 6) return refuse(item);
      repeat = 0;
      for (char c : count) {
        if (!isDigit(c)) return refuse(item);
        repeat = repeat * 10 + (c - '0');
      }
      if (repeat < 1) return refuse(item);
    }
    std::int64_t increment = 0;
    if (!angle.empty()) {
      const auto units = parseAngle(angle, false);
      if (!units || *units <= 0) return refuse(item);
      // At most a turn each: no sum of a program's increments can then overflow.
      if (*units > kAngleUnitsPerTurn) {
        // Added up before refuse clears the list. "30 400x2" gives 800 + 30 = 830 degrees.
        double total = degreesOf(*units) * static_cast<double>(repeat);
        for (std::int64_t before : program.increments) total += degreesOf(before);
        refuse(item);
        program.pastTurnDegrees = total;
        return program;
      }
      increment = *units;
      program.increments.push_back(increment);
    } else {
      // A bare repeat needs an increment before it, so a program cannot start with "x4".
      if (program.increments.empty()) return refuse(item);
      increment = program.increments.back();
    }
    --repeat;  // one stands: "60x2" and "60 x2" are two increments of 60
    // Checked before inserting, so a huge repeat never allocates its increments. A bare repeat
    // counts the one already stored: "60x2 x2" makes three increments, not four.
    if (program.increments.size() + static_cast<std::size_t>(repeat) > kMostProgramIncrements) return refuse(item);
    program.increments.insert(program.increments.end(), static_cast<std::size_t>(repeat), increment);
  }
  // Blank text is refused as well; in a refused program the list is empty.
  if (program.increments.empty()) return refuse("");
  return program;
}

}  // namespace talverno
