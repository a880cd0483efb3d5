// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/FrontEndChoice.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

#include "frontends/terminal/TerminalFrontEnd.hpp"
#include "frontends/window/WindowFrontEnd.hpp"

namespace talverno::platform {

std::string defaultFrontEnd() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable set to an empty string counts as unset, so DISPLAY="" alone does not choose the
  // window.
  if ((display && *display) || (wayland && *wayland)) return "window";
  // SDL's KMS/DRM driver can show the window on a bare Linux console.
  if (isatty(0) && access("/dev/dri/card0", R_OK | W_OK) == 0 && !std::getenv("SSH_CONNECTION")) return "window";
  // Both ends must be terminals: with output piped to a file, the result falls through to "".
  if (isatty(0) && isatty(1)) return "terminal";
  return "";
}

std::unique_ptr<console::FrontEnd> makeInteractiveFrontEnd(const std::string& name, const std::string& title) {
  if (name == "window") return std::make_unique<WindowFrontEnd>(title);
  // Every name but "window" lands here, "" included, so a default that found no front end throws
  // unless both streams are terminals.
  if (!isatty(0) || !isatty(1))
    throw std::runtime_error("talverno: the terminal front end needs a terminal on standard input and output.");
  return std::make_unique<TerminalFrontEnd>(title);
}

}  // namespace talverno::platform
