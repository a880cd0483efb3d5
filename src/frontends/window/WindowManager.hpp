// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whether a window manager looks after the window: on an X server without
// one, SDL's full screen changes only SDL's idea of the window, not the
// window, so the front end makes the window cover the screen itself.
#include <SDL.h>

namespace talverno::platform {

// False only where the window is on X11 and no EWMH window manager runs
// (the root window has no _NET_SUPPORTING_WM_CHECK).
bool windowManaged(SDL_Window* window);
// Where the window stands on the screen as the X server has it (SDL's own
// idea may lag behind moves made by others); SDL's where not on X11.
SDL_Rect windowPlace(SDL_Window* window);

}  // namespace talverno::platform
