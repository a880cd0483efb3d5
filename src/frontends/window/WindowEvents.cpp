// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/window/WindowEvents.hpp"

#include <SDL_syswm.h>
#include <poll.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xlib.h>
#endif

namespace talverno::platform {

// Sleeps in poll on the X connection's socket, after checking Xlib's own queue, since events
// already read no longer make the socket readable; an interrupted poll counts as Quiet.
WindowWait waitForWindowEvent(SDL_Window* window, int ms) {
#if defined(SDL_VIDEO_DRIVER_X11)
  // SDL reads the version to learn this struct's layout, so it is set before the query.
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return WindowWait::Unsupported;
  Display* display = info.info.x11.display;
  if (XEventsQueued(display, QueuedAlready) > 0) return WindowWait::Ready;
  pollfd connection{ConnectionNumber(display), POLLIN, 0};
  return poll(&connection, 1, ms) > 0 ? WindowWait::Ready : WindowWait::Quiet;
#else
  (void)window;
  (void)ms;
  // Returns at once, with none of `ms` spent.
  return WindowWait::Unsupported;
#endif
}

}  // namespace talverno::platform
