// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Files written whole or not at all: a temporary file in the same folder,
// flushed, renamed over the old one, the folder flushed. A failed write
// never destroys the file it was replacing, and a kill never leaves half.
#include <filesystem>
#include <string>

namespace talverno {

// Throws console::RuntimeFailure when the file cannot be written. The file
// gets the permissions the process's umask gives a new file.
void writeFileAtomically(const std::filesystem::path& path, const std::string& bytes);
// The same, saying why it failed ("" when written): for saves whose screen
// keeps what was typed and says so.
std::string saveFileAtomically(const std::filesystem::path& path, const std::string& bytes);

}  // namespace talverno
