// SPDX-License-Identifier: GPL-2.0-or-later
#include "console/Key.hpp"

#include <array>
#include <charconv>
#include <utility>

namespace talverno::console {

// Expects upperCase within 'A' to 'Z': for 'Q' the sum 81 - 65 + 97 gives 'q'. A two-byte key
// never matches.
bool isLetter(std::string_view key, char upperCase) {
  return key.size() == 1 && (key[0] == upperCase || key[0] == static_cast<char>(upperCase - 'A' + 'a'));
}
namespace {

// Holds addresses, not copies, so the table does not depend on the key strings being constructed
// before it.
const std::array<std::pair<std::string_view, const std::string*>, 12> kNamed = {{
    {"Esc", &keys::kEsc},
    {"Enter", &keys::kEnter},
    {"Space", &keys::kSpace},
    {"Backspace", &keys::kBackspace},
    {"Up", &keys::kUp},
    {"Down", &keys::kDown},
    {"Left", &keys::kLeft},
    {"Right", &keys::kRight},
    {"F1", &keys::kF1},
    {"F2", &keys::kF2},
    {"F5", &keys::kF5},
    {"F10", &keys::kF10},
}};

}  // namespace

// The table goes first, so a key listed there gets its name and not a number. Otherwise "A" stays
// "A", byte 200 gives "chr 200", and a two-byte key is told by its second byte alone.
std::string keyName(std::string_view key) {
  for (const auto& [name, k] : kNamed)
    if (key == *k) return std::string(name);
  if (key.size() == 1) {
    auto c = static_cast<unsigned char>(key[0]);
    if (c > 32 && c < 127) return std::string(key);
    return "chr " + std::to_string(c);
  }
  if (key.size() == 2) return "scan " + std::to_string(static_cast<unsigned char>(key[1]));
  return "none";
}

// Reads back the table names and the "chr" form; a plain character or a "scan" name gives nullopt.
std::optional<std::string> keyFromName(std::string_view name) {
  for (const auto& [n, k] : kNamed)
    if (name == n) return *k;
  if (name.substr(0, 4) == "chr ") {
    int code = -1;
    auto digits = name.substr(4);
    auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // The whole rest must be digits in range: "chr 65" gives "A", while "chr 65x" and "chr 300"
    // are refused.
    if (ec == std::errc() && ptr == digits.data() + digits.size() && code >= 1 && code <= 255)
      return std::string(1, static_cast<char>(code));
  }
  return std::nullopt;
}

std::optional<TrapKey> trapKeyOf(std::string_view key) {
  if (key == keys::kF1) return TrapKey::F1;
  if (key == keys::kF2) return TrapKey::F2;
  if (key == keys::kF5) return TrapKey::F5;
  if (key == keys::kF10) return TrapKey::F10;
  return std::nullopt;
}

std::string_view trapKeyName(TrapKey key) {
  switch (key) {
    case TrapKey::F1:
      return "F1";
    case TrapKey::F2:
      return "F2";
    case TrapKey::F5:
      return "F5";
    case TrapKey::F10:
      return "F10";
  }
  // Reached only by a value outside the enumerators.
  return "?";
}

}  // namespace talverno::console
