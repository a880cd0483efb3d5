// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <filesystem>

namespace talverno::platform {

// TALVERNO_HOME when set, else $XDG_DATA_HOME/talverno, else
// ~/.local/share/talverno.
std::filesystem::path workDirectoryPath();

}  // namespace talverno::platform
