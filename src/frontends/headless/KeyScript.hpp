// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The headless key script: plain text, every non-blank character outside
// angle brackets one key press; <Name>, <chr N>, <wait S>, <snap NAME>,
// <input LINE LEVEL> (a simulated input set when the script reaches it,
// timed by a <wait S> before it as a key is).
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace talverno::platform {

struct ScriptItem {
  enum class Kind { Key, Snap, Input } kind = Kind::Key;
  std::string key;                    // the key as the polls deliver it; an input's line name
  bool level = false;                 // an input's level
  std::optional<double> waitSeconds;  // after the previous key, for a timed key
  std::string snapName;
};

// Throws std::runtime_error naming the bad item.
std::deque<ScriptItem> parseKeyScript(std::string_view text);

}  // namespace talverno::platform
