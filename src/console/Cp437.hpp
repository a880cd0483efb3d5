// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Code page 437: the byte set of every text on screen and in files.
#include <cstdint>
#include <string>
#include <string_view>

namespace talverno::console {

// The Unicode character shown for a CP437 byte (control codes as their glyphs).
char32_t unicodeOfCp437(std::uint8_t byte);

// The arrows up and down, as the legends show the arrow keys.
inline constexpr char kUpDownArrows[] = "\x18\x19";

// The CP437 byte for a Unicode character, or -1 when CP437 has none.
int cp437OfUnicode(char32_t ch);

// UTF-8 text (source literals, file names) to CP437 bytes; characters CP437
// lacks become '?'.
std::string cp437(std::string_view utf8);

// Whether the bytes are well-formed UTF-8.
bool validUtf8(std::string_view bytes);

// A file name as CP437: UTF-8 names converted, other names (copied from an
// old disk or a USB stick) read as Latin-1, so that every name can be shown
// and chosen.
std::string cp437FromFileName(std::string_view bytes);

// CP437 bytes to UTF-8.
std::string utf8FromCp437(std::string_view bytes);

// The Unicode characters of a UTF-8 text.
std::u32string decodeUtf8(std::string_view utf8);

// One Unicode character as UTF-8.
std::string utf8Of(char32_t ch);

}  // namespace talverno::console
