/*
 * Picks a default front end from the environment: a graphical session wins over a terminal, and an
 * empty name means neither was found.
 */
#include "platform/FrontEndChoice.hpp"

#include <unistd.h>

#include <cstdlib>
#include <stdexcept>

namespace talverno::platform {

std::string defaultFrontEnd() {
  const char* display = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as no display.
  if ((display && *display) || (wayland && *wayland)) return "window";
  if (isatty(0) && isatty(1)) return "terminal";
  return "";
}

std::unique_ptr<console::FrontEnd> makeInteractiveFrontEnd(const std::string& name) {
  throw std::runtime_error("talverno: the " + name + " front end is not built yet; use --frontend=headless.");
}

}  // namespace talverno::platform
