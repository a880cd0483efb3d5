// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Programs of unequal angles, kept by name in programmi/ of the work
// directory: one NAME.txt each holding the line as typed (UTF-8, one line).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace talverno {

std::filesystem::path programFolder(const std::filesystem::path& workDir);
// The stored programs' names (CP437, without ".txt"), sorted; none when
// the folder does not exist yet.
std::vector<std::string> listPrograms(const std::filesystem::path& workDir);
// The line of the program `name` (CP437), nullopt when there is none or it
// cannot be read; then `failure` says why ("" when there is none).
std::optional<std::string> readProgram(const std::filesystem::path& workDir, const std::string& name,
                                       std::string& failure);
// Writes the program atomically, making programmi/ when needed. `name` must
// be acceptable (acceptableName). Returns why it could not ("" when saved):
// the program typed stays in hand either way.
std::string saveProgram(const std::filesystem::path& workDir, const std::string& name, const std::string& line);

}  // namespace talverno
