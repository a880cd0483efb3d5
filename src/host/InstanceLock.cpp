// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/InstanceLock.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace talverno::platform {

namespace {

// The process holding a flock on the file (device, inode), from /proc/locks;
// 0 when it cannot be told.
long flockHolder(const struct stat& st) {
  std::ifstream locks("/proc/locks");
  char wanted[64];
  std::snprintf(wanted, sizeof wanted, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                static_cast<unsigned long long>(st.st_ino));
  // A line such as "1: FLOCK ADVISORY WRITE 812 08:02:4711 0 EOF" gives 812 when the wanted file
  // is 08:02:4711.
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, advisory, mode, pid, file;
    fields >> number >> kind;
    if (kind == "->") fields >> kind;  // a waiter's line
    fields >> advisory >> mode >> pid >> file;
    if (kind == "FLOCK" && file == wanted) return std::atol(pid.c_str());
  }
  return 0;
}

}  // namespace

InstanceLock::InstanceLock(const std::filesystem::path& path, const std::string& what) {
  // A folder is locked as it is, so that nothing is added to it; a lock file
  // is made where none stands.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  // O_CREAT waits for this second try because open refuses it on an existing folder. Without
  // O_EXCL, two programs starting together open the same file and flock decides between them.
  if (fd_ < 0 && errno == ENOENT) fd_ = ::open(path.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::runtime_error("talverno: cannot open " + path.string() + " to lock it: " + std::strerror(errno) + ".");
  // LOCK_NB makes a taken lock fail at once with EWOULDBLOCK instead of waiting. The lock lasts
  // while fd_ stays open.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  // Saved now, since the calls below may overwrite errno.
  const int err = errno;
  struct stat st {};
  const long holder = err == EWOULDBLOCK && fstat(fd_, &st) == 0 ? flockHolder(st) : 0;
  // A constructor that throws gets no destructor call, so the descriptor is closed here.
  close(fd_);
  fd_ = -1;
  if (err != EWOULDBLOCK)
    throw std::runtime_error("talverno: cannot lock " + path.string() + ": " + std::strerror(err) + ".");
  throw InstanceBusy("talverno: another TALVERNO" +
                     (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()) + " is using " + what +
                     ". Close it first, or give this one another work directory (TALVERNO_HOME) or port (--port).");
}

bool InstanceLock::holds(const std::filesystem::path& path) const {
  struct stat mine {
  }, there{};
  // Device and inode identify the file whatever its name. With no lock held, or nothing at the
  // path, the answer is false.
  return fd_ >= 0 && fstat(fd_, &mine) == 0 && stat(path.c_str(), &there) == 0 && mine.st_dev == there.st_dev &&
         mine.st_ino == there.st_ino;
}

InstanceLock::~InstanceLock() {
  // Closing releases the lock; a lock file stays on disk.
  if (fd_ >= 0) close(fd_);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // The lock held until now is given up before the other is taken over.
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

}  // namespace talverno::platform
