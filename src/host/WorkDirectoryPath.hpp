// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <filesystem>

namespace talverno::platform {

// TALVERNO_HOME when set, else $XDG_DATA_HOME/talverno when that is an
// absolute path, else ~/.local/share/talverno, the home from HOME or, when
// HOME is unset, empty or relative, from the password database. Throws
// std::runtime_error (a plain message) when there is no home at all.
std::filesystem::path workDirectoryPath();

}  // namespace talverno::platform
