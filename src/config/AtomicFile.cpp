// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/AtomicFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/Failure.hpp"

namespace talverno {
namespace {

// What open(..., 0666) would give under the present umask (mkstemp makes 0600).
mode_t newFileMode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  if (const std::string why = saveFileAtomically(path, bytes); !why.empty()) throw console::RuntimeFailure(why);
}

std::string saveFileAtomically(const std::filesystem::path& path, const std::string& bytes) {
  const std::filesystem::path dir = path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path();
  std::string tmpl = (dir / (".talverno-save-XXXXXX")).string();
  int fd = mkstemp(tmpl.data());
  if (fd < 0) return "cannot create a file in " + dir.string() + ": " + std::strerror(errno);
  // The first failure's own error: a short write is followed by the one
  // that says why (ENOSPC), never by an errno left from something else.
  int err = 0;
  for (std::size_t done = 0; done < bytes.size() && err == 0;) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote > 0)
      done += static_cast<std::size_t>(wrote);
    else if (wrote == 0)
      err = ENOSPC;
    else if (errno != EINTR)
      err = errno;
  }
  if (err == 0 && (fchmod(fd, newFileMode()) != 0 || fsync(fd) != 0)) err = errno;
  if (close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && std::rename(tmpl.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    unlink(tmpl.c_str());
    return "cannot write " + path.string() + ": " + std::strerror(err);
  }
  // The rename itself reaches the disk only with its directory: a save shown
  // as done must survive a power cut.
  const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool synced = dirFd >= 0 && fsync(dirFd) == 0;
  err = errno;
  if (dirFd >= 0) close(dirFd);
  if (!synced) return "cannot make the save of " + path.string() + " durable: " + std::strerror(err);
  return {};
}

}  // namespace talverno
