// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/headless/KeyScript.hpp"

#include <cstdlib>
#include <stdexcept>

#include "config/SignalLine.hpp"
#include "console/Cp437.hpp"
#include "console/Key.hpp"

namespace talverno::platform {

namespace {
// Turns script text into a queue of items in one pass from left to right: blanks are skipped, a
// bare character becomes a key, and a bracketed word is tried as a wait, a snapshot, an input and
// last as a key name. A wait makes no item of its own; it is held until the next key or input
// takes it. The first bad item throws, so the caller gets the whole queue or nothing.
constexpr double kLongestWait = 1e6;           // seconds
constexpr std::size_t kLongestSnapName = 100;  // bytes, so that NAME.png fits a file name
}  // namespace

std::deque<ScriptItem> parseKeyScript(std::string_view text) {
  std::deque<ScriptItem> items;
  std::optional<double> pendingWait;
  // Taking the pending wait also clears it, so it times one item only: in "<wait 2>ab" the a
  // carries 2 seconds and the b none.
  auto addKey = [&](std::string key) {
    ScriptItem item;
    item.key = std::move(key);
    item.waitSeconds = pendingWait;
    pendingWait.reset();
    items.push_back(std::move(item));
  };
  for (std::size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    if (c != '<') {
      // One UTF-8 character outside brackets: its CP437 byte is one key.
      std::size_t len = 1;
      auto b = static_cast<unsigned char>(c);
      // The lead byte alone sets the length, so 0xC3 takes two bytes. A character cut off by the
      // end of the text is clipped by substr, and the loop then ends.
      if (b >= 0xF0)
        len = 4;
      else if (b >= 0xE0)
        len = 3;
      else if (b >= 0xC0)
        len = 2;
      std::string utf8(text.substr(i, len));
      i += len;
      const std::u32string chars = console::decodeUtf8(utf8);
      const int byte = chars.empty() ? -1 : console::cp437OfUnicode(chars[0]);
      if (byte < 1) throw std::runtime_error("key script: '" + utf8 + "' is not a CP437 character");
      addKey(std::string(1, static_cast<char>(byte)));
      continue;
    }
    std::size_t close = text.find('>', i);
    if (close == std::string_view::npos) throw std::runtime_error("key script: '<' without '>'");
    std::string inner(text.substr(i + 1, close - i - 1));
    i = close + 1;
    if (inner.rfind("wait ", 0) == 0) {
      char* end = nullptr;
      double s = std::strtod(inner.c_str() + 5, &end);
      // Virtual time must go on advancing: no NaN, no infinity, nothing
      // beyond a million seconds.
      if (end == inner.c_str() + 5 || *end != '\0' || !(s >= 0) || s > kLongestWait)
        throw std::runtime_error("key script: bad <" + inner + ">: a wait is 0 to 1000000 seconds");
      // A second wait replaces the first rather than adding to it, a snapshot in between leaves it
      // pending, and one at the end of the script is dropped.
      pendingWait = s;
    } else if (inner.rfind("snap ", 0) == 0) {
      ScriptItem item;
      item.kind = ScriptItem::Kind::Snap;
      item.snapName = inner.substr(5);
      if (item.snapName.empty() || item.snapName.size() > kLongestSnapName ||
          item.snapName.find('/') != std::string::npos || item.snapName == "." || item.snapName == "..")
        throw std::runtime_error("key script: bad snapshot name in <" + inner + ">");
      items.push_back(std::move(item));
    } else if (inner.rfind("input ", 0) == 0) {
      // <input LINE LEVEL>: the line as the settings name it, level 0 or 1.
      const std::string rest = inner.substr(6);
      // Split at the last blank: "gpio:4 1" gives line gpio:4 and level 1. Without a blank the
      // level stays empty and is refused below.
      const std::size_t blank = rest.rfind(' ');
      const std::string line = blank == std::string::npos ? "" : rest.substr(0, blank);
      const std::string level = blank == std::string::npos ? "" : rest.substr(blank + 1);
      if (!parseSignalLine(line) || !parseSignalLine(line)->canInput() || (level != "0" && level != "1"))
        throw std::runtime_error("key script: bad <" + inner +
                                 ">: an input is <input LINE 0> or <input LINE 1>, "
                                 "LINE one of ack, busy, paper-out, select, error, gpio:N");
      ScriptItem item;
      item.kind = ScriptItem::Kind::Input;
      item.key = line;
      item.level = level == "1";
      item.waitSeconds = pendingWait;
      pendingWait.reset();
      items.push_back(std::move(item));
    } else if (auto key = console::keyFromName(inner)) {
      addKey(*key);
    } else {
      throw std::runtime_error("key script: unknown key <" + inner + ">");
    }
  }
  return items;
}

}  // namespace talverno::platform
