// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// SDL key events to the key texts of the console.
#include <SDL.h>

#include <string>
#include <vector>

namespace talverno::platform {

// The key for a key-down event of a key that has no text ("" for others).
std::string keyOfSdlKeycode(SDL_Keycode code);
// The keys of a text-input event: each character CP437 has, as its byte.
std::vector<std::string> keysOfText(const char* utf8);

}  // namespace talverno::platform
