// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/BoundedFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "console/Failure.hpp"

namespace talverno {

// One function opens the file, checks its type and reads it piece by piece up to the bound; the
// other calls it and throws the failure text. Without a failure, absent bytes mean a missing file
// the caller allowed, while an empty file gives an empty string.
std::optional<std::string> readBoundedFile(const std::filesystem::path& path, std::size_t mostBytes, const char* kind,
                                           FileLinks links, bool missingIsNone) {
  BoundedRead r = tryReadBoundedFile(path, mostBytes, kind, links, missingIsNone);
  if (!r.failure.empty()) throw console::RuntimeFailure(r.failure);
  return std::move(r.bytes);
}

BoundedRead tryReadBoundedFile(const std::filesystem::path& path, std::size_t mostBytes, const char* kind,
                               FileLinks links, bool missingIsNone) {
  const int fd =
      ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == FileLinks::Refuse ? O_NOFOLLOW : 0));
  if (fd < 0) {
    if (errno == ENOENT && missingIsNone) return {};
    return {std::nullopt, "cannot open " + path.string() + ": " + std::strerror(errno)};
  }
  struct stat st {};
  // The type is asked of the open descriptor, not of the path, so the file checked is the one read
  // even if the name changes hands meanwhile.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return {std::nullopt, path.string() + " is not a regular file"};
  }
  std::string bytes;
  char buffer[65536];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Kept before close(), which may change errno.
      const int err = errno;
      close(fd);
      return {std::nullopt, "cannot read " + path.string() + ": " + std::strerror(err)};
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Counted on the bytes read, so a file that grows during the read is stopped too; exactly
    // mostBytes still passes.
    if (bytes.size() > mostBytes) {
      close(fd);
      return {std::nullopt, path.string() + " is too large for " + kind};
    }
  }
  close(fd);
  return {std::move(bytes), {}};
}

}  // namespace talverno
