// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <string>
// The program in an SDL2 window, shown as a VGA monitor shows the screen:
// the picture stretched to 4:3, blinking text, a blinking cursor.
#include <SDL.h>

#include <cstdint>
#include <memory>

#include "console/Console.hpp"
#include "console/Renderer.hpp"
#include "host/SignalWatch.hpp"

namespace talverno::platform {

class WindowFrontEnd : public console::FrontEnd {
 public:
  // Throws std::runtime_error when no window can be opened.
  // The window's title names the program and the port device in use.
  explicit WindowFrontEnd(const std::string& title = "TALVERNO");
  ~WindowFrontEnd() override;
  WindowFrontEnd(const WindowFrontEnd&) = delete;
  WindowFrontEnd& operator=(const WindowFrontEnd&) = delete;

  void pump(console::Console& console) override;
  void idle(console::Console& console, double deadline, console::IdleKind kind) override;
  void beep() override;
  void shortSlot(console::Console& console, double until) override;
  void beforeMove(console::Console& console) override;
  // How many frames it has presented (the bench counts a move's).
  std::uint64_t presents() const { return presents_; }

 private:
  void setIcon();
  // F11 and Alt+Enter: the whole screen and back; made by hand where no
  // window manager would honour SDL's request.
  void toggleFullScreen();
  void handle(console::Console& console, const SDL_Event& event);
  void present(const console::Console& console, bool force);
  // A motor wait: a present when one is due, then a wait for an event until
  // the deadline or the next present.
  void waitInMove(console::Console& console, double deadline);
  // Whether what changed since the last present is a small part of the
  // picture (a move's ring, a row of numbers), cheap to present in a short slot.
  bool smallChange(const console::Console& console) const;
  // Without a renderer: the area drawn straight into the window's surface.
  void showOnSurface(console::PixelArea area, bool all);
  SDL_Surface* converted_ = nullptr;  // the picture in the window's pixel format

  // The ending signals end the program as in the other front ends (SDL's
  // own handlers are off); made first, before SDL starts a thread.
  std::unique_ptr<SignalWatch> signals_;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;  // none where OpenGL is only a software rasteriser
  // The picture as last shown, and the model it was drawn from: a present
  // draws only the area that changed since.
  SDL_Texture* texture_ = nullptr;
  console::RgbImage image_;
  console::Frame shown_;
  console::BlinkPhase shownPhase_ = console::BlinkPhase::Shown;
  bool redrawAll_ = true;
  SDL_AudioDeviceID audio_ = 0;
  std::uint64_t presents_ = 0;
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  bool shownBlinkOn_ = true;
  std::uint32_t lastPresent_ = 0;                     // SDL ticks, milliseconds
  console::RecentWorst presentCost_{0.005, 0, 0.05};  // seconds a present takes here
  std::uint32_t lastPoll_ = 0;
  std::uint32_t lastMotionFrame_ = 0;  // when a present during a move was last due
  double lastPresentSeconds_ = 0;      // what the last present took
  // What a small present in a fast move's short slot takes here (first
  // guess 0.3 ms; measured 0.1 to 0.3 ms).
  console::RecentWorst slotPresentCost_{0.0003, 0, 0.05};
  bool handMadeFullScreen_ = false;  // the window made to cover the screen by hand
  SDL_Rect windowedPlace_{};         // where the window stood before
};

}  // namespace talverno::platform
