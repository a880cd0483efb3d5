// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A key as the polls deliver it: "" none, one character (1-255), or the
// character 0 followed by the scan code of an extended key.
#include <optional>
#include <string>
#include <string_view>

#include "console/Failure.hpp"

namespace talverno::console {

namespace keys {
inline const std::string kEsc = "\x1b";
inline const std::string kEnter = "\r";
inline const std::string kBackspace = "\b";
inline const std::string kSpace = " ";
inline const std::string kUp = std::string("\0H", 2);     // 0, 72
inline const std::string kDown = std::string("\0P", 2);   // 0, 80
inline const std::string kLeft = std::string("\0K", 2);   // 0, 75
inline const std::string kRight = std::string("\0M", 2);  // 0, 77
inline const std::string kF1 = std::string("\0;", 2);     // 0, 59
inline const std::string kF2 = std::string("\0<", 2);     // 0, 60
inline const std::string kF5 = std::string("\0?", 2);     // 0, 63
inline const std::string kF10 = std::string("\0D", 2);    // 0, 68
}  // namespace keys

// Whether the key is the letter, in either case ("C" or "c" for 'C').
bool isLetter(std::string_view key, char upperCase);

// The key's name as key scripts and the event log write it: Esc, Enter,
// Space, Up, F10, a printable character as itself, any other as "chr N".
std::string keyName(std::string_view key);
// The key for a name of that form; nullopt for an unknown name.
std::optional<std::string> keyFromName(std::string_view name);
// The trap of a function key, if the key is one of F1, F2, F5, F10.
std::optional<TrapKey> trapKeyOf(std::string_view key);
std::string_view trapKeyName(TrapKey key);

}  // namespace talverno::console
