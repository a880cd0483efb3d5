// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/window/WindowManager.hpp"

#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#endif

namespace talverno::platform {

// Asks the X server directly about a window, since SDL's own state may not match it. Both
// functions first get the native handles from SDL, and where the window is not on X11 they fall
// back: to true here, and to SDL's position and size in windowPlace.
bool windowManaged(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return true;
  Display* display = info.info.x11.display;
  // True means the atom is only looked up, not created, so None shows that no client has ever
  // interned the name.
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check == None) return false;  // no manager ever said it runs
  Atom type = None;
  int format = 0;
  unsigned long items = 0, after = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type,
                                        &format, &items, &after, &data);
  const bool managed = status == Success && type == XA_WINDOW && items == 1;
  if (data) XFree(data);
  return managed;
#else
  (void)window;
  return true;
#endif
}

SDL_Rect windowPlace(SDL_Window* window) {
  SDL_Rect place{};
  SDL_GetWindowPosition(window, &place.x, &place.y);
  SDL_GetWindowSize(window, &place.w, &place.h);
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return place;
  Display* display = info.info.x11.display;
  XWindowAttributes attributes{};
  ::Window child = 0;
  int x = 0, y = 0;
  // Waits until the server has handled the requests already sent, so the geometry read next
  // includes them.
  XSync(display, False);
  // The attributes' own x and y are relative to the parent, which may be a manager's frame, so the
  // window's corner (0, 0) is translated to root coordinates instead.
  if (XGetWindowAttributes(display, info.info.x11.window, &attributes) &&
      XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
    place = {x, y, attributes.width, attributes.height};
#endif
  return place;
}

}  // namespace talverno::platform
