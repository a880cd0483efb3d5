// SPDX-License-Identifier: GPL-2.0-or-later
// The window's wait inside a motor move: back when its time is up, and woken
// at once by an event, also by one Xlib has already read off the connection.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>

#include "frontends/window/WindowEvents.hpp"
#include "support/Xvfb.hpp"

namespace talverno::testing {
namespace {

using platform::WindowWait;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void dropEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
  }
}

TEST(WindowEvents, AWaitEndsAtItsTimeOrAtOnceForAnEventAlreadyReadOrStillOnTheConnection) {
  Xvfb x;
  ASSERT_TRUE(x.ready()) << "Xvfb did not start (make deps installs xvfb)";
  setenv("DISPLAY", x.display().c_str(), 1);
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
  ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("wait", 0, 0, 64, 64, SDL_WINDOW_SHOWN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(window, &info));
  Display* display = info.info.x11.display;
  XSync(display, False);
  SDL_Delay(200);
  dropEvents();

  // Nothing comes: back when the time is up, not before.
  auto start = Clock::now();
  EXPECT_EQ(platform::waitForWindowEvent(window, 300), WindowWait::Quiet);
  EXPECT_GE(millisecondsSince(start), 250);

  // A title change is an event for the window (PropertyNotify), still on the
  // connection when the wait starts.
  SDL_SetWindowTitle(window, "one");
  XFlush(display);
  start = Clock::now();
  EXPECT_EQ(platform::waitForWindowEvent(window, 3000), WindowWait::Ready);
  EXPECT_LT(millisecondsSince(start), 1000);
  dropEvents();

  // The same event read off the connection by an XSync, as a present's
  // does: the connection is quiet, yet the event waits in Xlib's queue.
  SDL_SetWindowTitle(window, "two");
  XSync(display, False);
  start = Clock::now();
  EXPECT_EQ(platform::waitForWindowEvent(window, 3000), WindowWait::Ready);
  EXPECT_LT(millisecondsSince(start), 1000);

  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace talverno::testing
