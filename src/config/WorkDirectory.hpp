// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The work directory of the configuration files: its listing, the free
// space, and the file a typed name stands for.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talverno {

// The ".tav" files (extension in any case), as CP437 names, sorted.
std::vector<std::string> listConfigFiles(const std::filesystem::path& dir);
// Free bytes on the file system of the directory.
double freeBytes(const std::filesystem::path& dir);
// The listing lines: the directory, entries four to a line (name in 8
// columns, dot and extension in 4, then 6 blanks), the free bytes.
std::vector<std::string> listingLines(const std::filesystem::path& dir);
// Whether a typed name (CP437) may name a file: 1 to 8 characters, no "/",
// no control character, no double quote, not "." or "..".
bool acceptableName(const std::string& name);
// The path of the file named (CP437, with extension) in the directory: the
// exact name when it exists, else one that differs only in case, else the
// exact name. Loading and saving both use it, so a save replaces the file
// that a load of the same name would read.
std::filesystem::path configPath(const std::filesystem::path& dir, const std::string& cp437Name);

// Removes the temporary files of saves that were killed before their rename,
// in `dir` and its programs folder, whatever their age: called by the start
// that holds the work directory's lock, no other run can be saving there.
void removeStaleSaves(const std::filesystem::path& dir);

}  // namespace talverno
