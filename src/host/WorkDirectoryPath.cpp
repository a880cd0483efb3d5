// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/WorkDirectoryPath.hpp"

#include <cstdlib>

namespace talverno::platform {

// Picks the data folder from the environment, creating nothing. An empty variable counts as unset,
// and without HOME the path is relative to the current folder.
std::filesystem::path workDirectoryPath() {
  if (const char* home = std::getenv("TALVERNO_HOME"); home && *home) return home;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / "talverno";
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : ".") / ".local" / "share" / "talverno";
}

}  // namespace talverno::platform
