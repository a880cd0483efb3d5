// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Waiting for the window's next event without running SDL's event pump,
// which costs more than a step: on X11 a poll of the display's connection.
#include <SDL.h>

namespace talverno::platform {

enum class WindowWait {
  Ready,        // events are there for SDL to take
  Quiet,        // the time passed without one
  Unsupported,  // not on X11: nothing to poll, the caller sleeps instead
};

// Waits up to `ms` milliseconds for an event of the window, without taking
// it; at once where Xlib already holds events (an XSync of a present reads
// them off the connection).
WindowWait waitForWindowEvent(SDL_Window* window, int ms);

}  // namespace talverno::platform
