// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Cp437.hpp"

#include <array>

namespace talverno::console {
namespace {

// Glyphs of bytes 0-31 and 127-255.
constexpr std::array<char32_t, 32> kLow = {0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
                                           0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
                                           0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
                                           0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC};
// Indexed by byte - 127: byte 127 takes entry 0 and byte 255 entry 128. The order is the encoding,
// and cp437OfUnicode searches the same entries, so moving one changes both directions.
constexpr std::array<char32_t, 129> kHigh = {
    0x2302, 0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF,
    0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1,
    0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593,
    0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560,
    0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518,
    0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5,
    0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264,
    0x2320, 0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0};

}  // namespace

char32_t unicodeOfCp437(std::uint8_t byte) {
  if (byte < 32) return kLow[byte];
  if (byte < 127) return byte;
  return kHigh[byte - 127];
}

// Inverse of unicodeOfCp437, found by trying the bytes in turn: U+00E9 is entry 3 of kHigh, so the
// answer is 130. A control code such as U+000A gives -1, because the tables hold glyphs for those
// bytes.
int cp437OfUnicode(char32_t ch) {
  if (ch >= 32 && ch < 127) return static_cast<int>(ch);
  // Byte 0 is skipped: it maps to the space, which the test above has already answered with 32.
  for (int b = 1; b < 256; ++b)
    if (unicodeOfCp437(static_cast<std::uint8_t>(b)) == ch) return b;
  return -1;
}

// The lead byte's high bits tell the length, and each later byte carries six bits below the mark
// 10: U+2302 becomes E2 8C 82.
std::string utf8Of(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

// Takes the length from the lead byte alone and rejects nothing: a stray continuation byte comes
// out as its own value. Where the input may not be UTF-8, cp437FromFileName asks validUtf8 first.
std::u32string decodeUtf8(std::string_view utf8) {
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      c = b & 0x07;
      len = 4;
    } else if (b >= 0xE0) {
      c = b & 0x0F;
      len = 3;
    } else if (b >= 0xC0) {
      c = b & 0x1F;
      len = 2;
    }
    // The bound on i + k stops a sequence cut short by the end of the text from being read past
    // it.
    for (std::size_t k = 1; k < len && i + k < utf8.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    out += c;
  }
  return out;
}

std::string cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (char32_t c : decodeUtf8(utf8)) {
    // Passed through without the search, so that line ends and other control codes survive;
    // cp437OfUnicode would answer -1 for them and they would become '?'.
    if (c < 128) {
      out += static_cast<char>(c);
      continue;
    }
    int byte = cp437OfUnicode(c);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

bool validUtf8(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    // 0 marks a byte that cannot begin a character: a continuation byte (80 to BF) or F8 and
    // above.
    std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    if (len == 0 || i + len > bytes.size()) return false;
    char32_t c = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
    for (std::size_t k = 1; k < len; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are not UTF-8.
    if ((len == 2 && c < 0x80) || (len == 3 && c < 0x800) || (len == 4 && c < 0x10000) || c > 0x10FFFF ||
        (c >= 0xD800 && c <= 0xDFFF))
      return false;
    i += len;
  }
  return true;
}

// A name ending in a lone E9 fails validUtf8, since E9 announces three bytes; read as Latin-1 it
// is U+00E9 and becomes byte 130.
std::string cp437FromFileName(std::string_view bytes) {
  if (validUtf8(bytes)) return cp437(bytes);
  std::string out;
  for (char b : bytes) {
    const auto u = static_cast<unsigned char>(b);
    // Latin-1 has control codes at 80 to 9F, which the tables lack, so these become '?'.
    const int byte = u < 128 ? u : cp437OfUnicode(u);  // Latin-1: the byte is the code point
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  return out;
}

std::string utf8FromCp437(std::string_view bytes) {
  std::string out;
  for (char b : bytes) {
    auto u = static_cast<std::uint8_t>(b);
    // Control codes do not survive the way back: byte 10 becomes the glyph U+25D9, not a line end.
    out += u < 128 && u >= 32 ? std::string(1, b) : utf8Of(unicodeOfCp437(u));
  }
  return out;
}

}  // namespace talverno::console
