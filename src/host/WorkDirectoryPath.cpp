// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/WorkDirectoryPath.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace talverno::platform {

namespace {

// The user's home: $HOME when it names a folder by an absolute path, else
// the password database's, so that an empty or missing HOME never puts the
// work directory under whatever folder the program was started in.
std::filesystem::path userHome() {
  if (const char* home = std::getenv("HOME"); home && *home == '/') return home;
  if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_dir && *entry->pw_dir == '/') return entry->pw_dir;
  throw std::runtime_error(
      "talverno: there is no home folder to keep the work directory in (HOME is not set and the user " +
      std::to_string(getuid()) + " has none). Set HOME, or TALVERNO_HOME to the folder to use.");
}

}  // namespace

std::filesystem::path workDirectoryPath() {
  if (const char* home = std::getenv("TALVERNO_HOME"); home && *home) return home;
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG base
  // directory rules say.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg == '/')
    return std::filesystem::path(xdg) / "talverno";
  return userHome() / ".local" / "share" / "talverno";
}

}  // namespace talverno::platform
