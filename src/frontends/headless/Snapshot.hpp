// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Snapshots of the screen: NAME.txt (the grid as UTF-8) and NAME.png.
#include <filesystem>
#include <string>

#include "console/Frame.hpp"
#include "console/Renderer.hpp"

namespace talverno::platform {

void writePng(const std::filesystem::path& path, const console::RgbImage& image);
// Throws std::runtime_error when a file cannot be written.
void writeSnapshot(const std::filesystem::path& dir, const std::string& name, const console::Frame& frame);

}  // namespace talverno::platform
