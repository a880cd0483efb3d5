// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/window/WindowKeys.hpp"

#include "console/Cp437.hpp"
#include "console/Key.hpp"

namespace talverno::platform {

// Turns SDL keyboard events into the console's key texts. Keys without text go through a fixed
// table, where both Enter keys give one key, and typed text is decoded from UTF-8 and split into
// one-byte strings, one for each character kept.
std::string keyOfSdlKeycode(SDL_Keycode code) {
  namespace k = console::keys;
  switch (code) {
    case SDLK_ESCAPE:
      return k::kEsc;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return k::kEnter;
    case SDLK_BACKSPACE:
      return k::kBackspace;
    case SDLK_UP:
      return k::kUp;
    case SDLK_DOWN:
      return k::kDown;
    case SDLK_LEFT:
      return k::kLeft;
    case SDLK_RIGHT:
      return k::kRight;
    case SDLK_F1:
      return k::kF1;
    case SDLK_F2:
      return k::kF2;
    case SDLK_F5:
      return k::kF5;
    case SDLK_F10:
      return k::kF10;
    default:
      return {};
  }
}

std::vector<std::string> keysOfText(const char* utf8) {
  std::vector<std::string> keys;
  for (char32_t c : console::decodeUtf8(utf8)) {
    const int byte = console::cp437OfUnicode(c);
    // Bytes below 32 are control codes, not typed text. An é is byte 130 in CP437, so it becomes a
    // one-byte string.
    if (byte >= 32) keys.emplace_back(1, static_cast<char>(byte));  // characters CP437 lacks are ignored
  }
  return keys;
}

}  // namespace talverno::platform
