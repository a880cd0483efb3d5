// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/window/WindowFrontEnd.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "console/ExitStatus.hpp"
#include "console/Failure.hpp"
#include "console/Renderer.hpp"
#include "frontends/window/WindowEvents.hpp"
#include "frontends/window/WindowKeys.hpp"
#include "frontends/window/WindowManager.hpp"

namespace talverno::platform {
namespace {

constexpr std::uint32_t kBlinkMs = 270;      // blink half period: about twice a second
constexpr std::uint32_t kFrameMs = 16;       // at most 60 presents a second
constexpr std::uint32_t kMotionPollMs = 10;  // during a move, the window's events every 10 ms
constexpr auto kMotionFrameMs = static_cast<std::uint32_t>(console::kMotionFrameSeconds * 1000);
constexpr int kBeepRate = 22050;

bool blinkOn() { return (SDL_GetTicks() / kBlinkMs) % 2 == 0; }

// Whether a sound device or server is there at all; without one, SDL's
// drivers would only print complaints before giving up.
bool soundAvailable() {
  if (std::getenv("SDL_AUDIODRIVER")) return true;
  std::error_code ec;
  if (std::filesystem::exists("/dev/snd", ec)) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime) return false;
  const std::filesystem::path dir(runtime);
  return std::filesystem::exists(dir / "pulse" / "native", ec) || std::filesystem::exists(dir / "pipewire-0", ec);
}

// Whether the renderer is OpenGL drawn by a software rasteriser.
bool onSoftwareOpenGl(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || std::string(info.name).rfind("opengl", 0) != 0) return false;
  using GetString = const unsigned char* (*)(unsigned);
  const auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  if (!name) return false;
  const std::string gl(reinterpret_cast<const char*>(name));
  for (const char* software : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
    if (gl.find(software) != std::string::npos) return true;
  return false;
}

}  // namespace

WindowFrontEnd::WindowFrontEnd(const std::string& title) {
  // A signal wakes a wait on the window's events at once.
  signals_ = std::make_unique<SignalWatch>("", nullptr, 2, [] {
    SDL_Event wake{};
    wake.type = SDL_USEREVENT;
    SDL_PushEvent(&wake);
  });
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  const char* display = std::getenv("DISPLAY");
  const std::string where = display && *display ? " on the display " + std::string(display) : "";
  // Without a Wayland compositor, SDL's Wayland driver would only print the
  // client library's own complaint on standard error: X11 is asked for
  // first, unless the user chose a driver.
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if ((!wayland || !*wayland) && !std::getenv("SDL_VIDEODRIVER")) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11,kmsdrm");
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    throw std::runtime_error("talverno: cannot open a window" + where + ": no display answers (SDL: " + SDL_GetError() +
                             "). Run it in a terminal, or set DISPLAY to a display that is open.");
  // A driver that shows nothing (a stale DISPLAY makes SDL fall back to
  // one) is no display: the program would run where nobody sees it.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string used = driver ? driver : "";
  if (used.empty() || used == "offscreen" || used == "dummy") {
    SDL_Quit();
    throw std::runtime_error("talverno: cannot open a window" + where + ": no display answers (SDL's video driver '" +
                             used +
                             "' shows nothing). Run it in a terminal, or set DISPLAY to a display that is open.");
  }
  SDL_Rect bounds{0, 0, 640, 480};
  SDL_GetDisplayUsableBounds(0, &bounds);
  int scale = 1;
  while (640 * (scale + 1) <= bounds.w * 9 / 10 && 480 * (scale + 1) <= bounds.h * 9 / 10) ++scale;
  window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 640 * scale, 480 * scale,
                             SDL_WINDOW_RESIZABLE);
  if (!window_) {
    std::string e = SDL_GetError();
    SDL_Quit();
    throw std::runtime_error("talverno: cannot open a window: " + e);
  }
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (renderer_ && onSoftwareOpenGl(renderer_)) {
    // SDL's OpenGL renderer on a software rasteriser (llvmpipe: Xvfb, or no
    // GPU driver) wakes a thread a core at every present. Drawing straight
    // into the window's shared memory, only the area that changed, costs a
    // fraction of that.
    SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
  }
  if (!renderer_) {
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!SDL_GetWindowSurface(window_)) {
      std::string e = SDL_GetError();
      SDL_DestroyWindow(window_);
      SDL_Quit();
      throw std::runtime_error("talverno: cannot draw in the window: " + e);
    }
  } else {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    SDL_RenderSetLogicalSize(renderer_, 640, 480);
    // Whatever the window's size, a whole factor, centred, black round it:
    // every letter stroke the same width.
    SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
  }
  SDL_SetWindowMinimumSize(window_, 640, 480);
  setIcon();
  SDL_StartTextInput();
  // Sound is optional: without an audio device the beep is silent.
  if (soundAvailable() && SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
    SDL_AudioSpec want{}, have{};
    want.freq = kBeepRate;
    want.format = AUDIO_S16SYS;
    want.channels = 1;
    want.samples = 1024;
    audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (audio_) SDL_PauseAudioDevice(audio_, 0);
  }
}

WindowFrontEnd::~WindowFrontEnd() {
  if (audio_) SDL_CloseAudioDevice(audio_);
  if (texture_) SDL_DestroyTexture(texture_);
  if (converted_) SDL_FreeSurface(converted_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_Quit();
}

void WindowFrontEnd::beep() {
  if (!audio_) return;
  // About 800 Hz for a quarter of a second.
  std::vector<std::int16_t> samples(kBeepRate / 4);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = static_cast<std::int16_t>(6000 * std::sin(2 * M_PI * 800.0 * static_cast<double>(i) / kBeepRate));
  SDL_ClearQueuedAudio(audio_);
  SDL_QueueAudio(audio_, samples.data(), static_cast<std::uint32_t>(samples.size() * sizeof(std::int16_t)));
}

// The program's own icon, drawn here: a dividing plate on blue, its rim,
// eight division holes and the reference line.
void WindowFrontEnd::setIcon() {
  constexpr int kSize = 32;
  SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormat(0, kSize, kSize, 32, SDL_PIXELFORMAT_RGBA32);
  if (!icon) return;  // the window goes on with the desktop's default icon
  auto* pixels = static_cast<std::uint32_t*>(icon->pixels);
  const auto rgb = [icon](int r, int g, int b) {
    return SDL_MapRGBA(icon->format, static_cast<Uint8>(r), static_cast<Uint8>(g), static_cast<Uint8>(b), 255);
  };
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0, r = std::hypot(dx, dy);
      std::uint32_t c = rgb(0, 0, 170);
      if (std::fabs(r - 12.5) < 1.2) c = rgb(255, 255, 85);
      if (dy > -0.8 && dy < 0.8 && dx > 0 && dx < 12) c = rgb(85, 255, 85);
      for (int k = 0; k < 8; ++k) {
        const double a = k * M_PI / 4;
        if (std::hypot(dx - 9 * std::cos(a), dy - 9 * std::sin(a)) < 1.8) c = rgb(255, 85, 255);
      }
      if (r < 2.5) c = rgb(255, 255, 255);
      pixels[static_cast<std::size_t>(y * icon->pitch / 4 + x)] = c;
    }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void WindowFrontEnd::toggleFullScreen() {
  if (windowManaged(window_)) {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    return;
  }
  // No window manager: the window itself is moved over the whole screen,
  // without its border, and put back as it was.
  if (!handMadeFullScreen_) {
    windowedPlace_ = windowPlace(window_);
    SDL_Rect screen{0, 0, 640, 480};
    SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &screen);
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
  } else {
    SDL_SetWindowBordered(window_, SDL_TRUE);
    SDL_SetWindowSize(window_, windowedPlace_.w, windowedPlace_.h);
    SDL_SetWindowPosition(window_, windowedPlace_.x, windowedPlace_.y);
  }
  handMadeFullScreen_ = !handMadeFullScreen_;
  redrawAll_ = true;
}

void WindowFrontEnd::handle(console::Console& console, const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      throw console::ProgramEnd{exitCode(ExitStatus::Done)};
    case SDL_KEYDOWN: {
      // F11 and Alt+Enter switch between the window and the whole screen;
      // they are never keys of the program.
      const bool altEnter =
          (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
      if (e.key.keysym.sym == SDLK_F11 || altEnter) {
        if (e.key.repeat == 0) toggleFullScreen();
        break;
      }
      std::string key = keyOfSdlKeycode(e.key.keysym.sym);
      if (!key.empty()) console.feedKey(key);
      break;
    }
    case SDL_TEXTINPUT:
      for (const std::string& key : keysOfText(e.text.text)) console.feedKey(key);
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw console::ProgramEnd{exitCode(ExitStatus::Done)};
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        shownVersion_ = ~std::uint64_t{0};
        redrawAll_ = true;  // the texture may be lost with the window
      }
      break;
    default:
      break;
  }
}

void WindowFrontEnd::present(const console::Console& console, bool force) {
  const std::uint32_t now = SDL_GetTicks();
  const console::Frame& frame = console.frame;
  const bool blink = blinkOn();
  const bool changed = frame.version != shownVersion_ || (blink != shownBlinkOn_ && frame.blinks());
  if (!changed || (!force && now - lastPresent_ < kFrameMs)) return;
  const Uint64 started = SDL_GetPerformanceCounter();
  const console::BlinkPhase phase = blink ? console::BlinkPhase::Shown : console::BlinkPhase::Hidden;
  const int height = frame.pixelHeight();
  if (image_.height != height || (renderer_ && !texture_)) {
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = renderer_ ? SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING,
                                             console::kPixelWidth, height)
                         : nullptr;
    image_.width = console::kPixelWidth;
    image_.height = height;
    image_.rgb.assign(static_cast<std::size_t>(image_.width * height * 3), 0);
    redrawAll_ = true;
  }
  // Only what changed since the last present is drawn and sent.
  const bool all = redrawAll_;
  const console::PixelArea area =
      all ? console::PixelArea{0, 0, image_.width, height} : console::changedArea(shown_, shownPhase_, frame, phase);
  console::renderArea(frame, phase, true, area, image_);
  if (!renderer_) {
    showOnSurface(area, all);
  } else if (!area.empty()) {
    const SDL_Rect rect{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
    SDL_UpdateTexture(texture_, &rect, &image_.rgb[static_cast<std::size_t>((area.y0 * image_.width + area.x0) * 3)],
                      image_.width * 3);
  }
  shown_ = frame;
  shownPhase_ = phase;
  redrawAll_ = false;
  if (renderer_) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);  // stretched to 640x480, as a monitor does
    SDL_RenderPresent(renderer_);
  }
  lastPresentSeconds_ =
      static_cast<double>(SDL_GetPerformanceCounter() - started) / static_cast<double>(SDL_GetPerformanceFrequency());
  presentCost_.add(lastPresentSeconds_);
  shownVersion_ = frame.version;
  shownBlinkOn_ = blink;
  lastPresent_ = now;
  ++presents_;
}

void WindowFrontEnd::showOnSurface(console::PixelArea area, bool all) {
  SDL_Surface* window = SDL_GetWindowSurface(window_);  // a new one after a resize
  if (!window) return;
  // A whole factor, centred, black round it; the picture is 640x480 on the
  // screen whatever its own height (a text display of 400 rows is stretched
  // as a monitor does: 5 rows to 6).
  const int scale = std::max(1, std::min(window->w / console::kPixelWidth, window->h / console::kPixelHeight));
  const int left = (window->w - console::kPixelWidth * scale) / 2,
            top = (window->h - console::kPixelHeight * scale) / 2;
  const int rowsIn = image_.height == console::kPixelHeight ? 1 : 5,
            rowsOut = image_.height == console::kPixelHeight ? 1 : 6;
  if (all) {
    SDL_FillRect(window, nullptr, SDL_MapRGB(window->format, 0, 0, 0));
    area = {0, 0, image_.width, image_.height};
  }
  if (area.empty()) return;
  area.y0 = area.y0 / rowsIn * rowsIn;  // whole groups of stretched rows
  area.y1 = std::min(image_.height, (area.y1 + rowsIn - 1) / rowsIn * rowsIn);
  // The area converted to the window's own format first, so that the
  // stretch is a copy of like pixels.
  if (!converted_ || converted_->h != image_.height || converted_->format->format != window->format->format) {
    if (converted_) SDL_FreeSurface(converted_);
    converted_ = SDL_CreateRGBSurfaceWithFormat(0, image_.width, image_.height, 32, window->format->format);
    if (!converted_) return;
    area = {0, 0, image_.width, image_.height};
  }
  SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormatFrom(image_.rgb.data(), image_.width, image_.height, 24,
                                                            image_.width * 3, SDL_PIXELFORMAT_RGB24);
  if (!picture) return;
  SDL_Rect from{area.x0, area.y0, area.x1 - area.x0, area.y1 - area.y0};
  SDL_Rect same = from;
  SDL_BlitSurface(picture, &from, converted_, &same);
  SDL_FreeSurface(picture);
  SDL_Rect to{left + area.x0 * scale, top + area.y0 / rowsIn * rowsOut * scale, (area.x1 - area.x0) * scale,
              (area.y1 - area.y0) / rowsIn * rowsOut * scale};
  SDL_BlitScaled(converted_, &from, window, &to);
  if (all)
    SDL_UpdateWindowSurface(window_);
  else
    SDL_UpdateWindowSurfaceRects(window_, &to, 1);
}

void WindowFrontEnd::pump(console::Console& console) {
  if (const int sig = signals_->pending()) throw console::ProgramEnd{signalExitCode(sig)};
  const std::uint32_t now = SDL_GetTicks();
  // Polling the window at most once a millisecond keeps check points cheap;
  // during a move once in 10 ms: SDL's event pump costs more than the step.
  if (now - lastPoll_ >= (console.inMotion() ? kMotionPollMs : 1)) {
    lastPoll_ = now;
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(console, e);
    if (!console.inMotion()) present(console, false);
  }
}

void WindowFrontEnd::idle(console::Console& console, double deadline, console::IdleKind kind) {
  if (kind == console::IdleKind::Busy) {
    waitInMove(console, deadline);
    return;
  }
  present(console, true);
  // Waiting for a key, the window sleeps until an event or the next blink:
  // every event wakes it at once, so idle costs nothing but the blinks.
  const double wait = std::min(deadline - console.now(), 1.0);
  const std::uint32_t toBlink = kBlinkMs - SDL_GetTicks() % kBlinkMs;
  const int ms = std::max(1, static_cast<int>(std::min(wait * 1000.0, static_cast<double>(toBlink))));
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, ms)) {
    handle(console, e);
    while (SDL_PollEvent(&e)) handle(console, e);
  }
  if (kind == console::IdleKind::Key) present(console, false);
}

bool WindowFrontEnd::smallChange(const console::Console& console) const {
  // A sixteenth of the picture: its present measured 0.1 to 0.3 ms here.
  constexpr int kSmallPixels = console::kPixelWidth * console::kPixelHeight / 16;
  const console::Frame& frame = console.frame;
  if (redrawAll_ || image_.height != frame.pixelHeight()) return false;
  const console::BlinkPhase phase = blinkOn() ? console::BlinkPhase::Shown : console::BlinkPhase::Hidden;
  const console::PixelArea a = console::changedArea(shown_, shownPhase_, frame, phase);
  return a.empty() || (a.x1 - a.x0) * (a.y1 - a.y0) <= kSmallPixels;
}

void WindowFrontEnd::shortSlot(console::Console& console, double until) {
  // A fast move's frames, ten a second at most, each only if small and if
  // it ends before the time given.
  const std::uint32_t now = SDL_GetTicks();
  if (now - lastMotionFrame_ < kMotionFrameMs || console.frame.version == shownVersion_ || !smallChange(console))
    return;
  lastMotionFrame_ = now;
  // Timed apart from the whole presents (a new screen's would keep every
  // small one out).
  if (!console::shortSlotFits(console.now(), until, slotPresentCost_)) return;
  present(console, true);
  slotPresentCost_.add(lastPresentSeconds_);
}

void WindowFrontEnd::beforeMove(console::Console& console) {
  if (console.frame.version != shownVersion_ && !smallChange(console)) present(console, true);
}

void WindowFrontEnd::waitInMove(console::Console& console, double deadline) {
  // Ten presents a second at most, each only if it ends before the time
  // given: each one wakes the X server.
  const std::uint32_t now = SDL_GetTicks();
  if (now - lastMotionFrame_ >= kMotionFrameMs) {
    lastMotionFrame_ = now;
    if (console::motionFrameFits(console.now(), deadline, presentCost_)) present(console, true);
  }
  // Back by the deadline or the next frame (whole milliseconds, down), and
  // at once for an event; no wake-up in between.
  const double toFrame =
      (static_cast<double>(lastMotionFrame_ + kMotionFrameMs) - static_cast<double>(SDL_GetTicks())) / 1000.0;
  const int ms = static_cast<int>(std::max(0.0, std::min(deadline - console.now(), toFrame) * 1000.0));
  const WindowWait waited = waitForWindowEvent(window_, ms);
  if (waited == WindowWait::Unsupported) {
    // The check points poll the window, every kMotionPollMs.
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int>(ms, kMotionPollMs)));
    return;
  }
  SDL_Event e;
  if (waited == WindowWait::Ready)
    while (SDL_PollEvent(&e)) handle(console, e);
  lastPoll_ = SDL_GetTicks();  // just asked: the next check point need not ask SDL again
}

}  // namespace talverno::platform
