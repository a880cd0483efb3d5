// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Files that are outside input (configurations, settings, job records):
// read only from regular files, opened without blocking (a FIFO would wait
// for a writer for ever), up to a bound.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace talverno {

enum class FileLinks { Follow, Refuse };

// The file's bytes; nullopt when it does not exist and `missingIsNone`.
// Throws console::RuntimeFailure when it cannot be opened or read, is not a
// regular file, or holds more than `mostBytes` ("... too large for a KIND").
std::optional<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t mostBytes, const char* kind,
                                           FileLinks links, bool missingIsNone = false);
// The same, saying why it could not be read (`failure`, "" when read).
struct BoundedRead {
  std::optional<std::string> bytes;
  std::string failure;
};
BoundedRead tryReadBoundedFile(const std::filesystem::path& path, std::size_t mostBytes, const char* kind,
                               FileLinks links, bool missingIsNone = false);

}  // namespace talverno
