// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/InstanceLock.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace talverno::platform {

InstanceLock::InstanceLock(const std::filesystem::path& file, const std::string& what) {
  // A symbolic link at this path makes the open fail instead of being followed.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0)
    throw std::runtime_error("talverno: cannot make the lock file " + file.string() + ": " + std::strerror(errno) + ".");
  // Start and length stay zero, which locks the whole file, whatever its length.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd_, F_SETLK, &lock) == 0) return;  // the kernel tells a second instance who holds it
  const int err = errno;
  struct flock holder {};
  holder.l_type = F_WRLCK;
  holder.l_whence = SEEK_SET;
  // The holder may let go between the two calls; the message then names no process.
  const bool known = (err == EACCES || err == EAGAIN) && fcntl(fd_, F_GETLK, &holder) == 0 && holder.l_type != F_UNLCK;
  close(fd_);
  fd_ = -1;
  if (err != EACCES && err != EAGAIN)
    throw std::runtime_error("talverno: cannot lock " + file.string() + ": " + std::strerror(err) + ".");
  throw InstanceBusy("talverno: another TALVERNO" +
                     (known ? " (process " + std::to_string(holder.l_pid) + ")" : std::string()) + " is using " + what +
                     ". Close it first, or give this one another work directory (TALVERNO_HOME) or port (--port).");
}

InstanceLock::~InstanceLock() {
  // Closing drops the lock; the file itself stays on disk.
  if (fd_ >= 0) close(fd_);
}

InstanceLock& InstanceLock::operator=(InstanceLock&& other) noexcept {
  if (this != &other) {
    // The lock held so far goes first; the -1 left in other keeps its destructor from closing the
    // descriptor taken over.
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::filesystem::path workDirectoryLockFile(const std::filesystem::path& workDirectory) {
  return workDirectory / ".talverno.lock";
}

// gpio:/dev/gpiochip0:17 gives talverno-gpio-gpiochip0.lock, so specs that differ only after the
// second colon share one lock; a spec with neither prefix gives an empty path.
std::filesystem::path portLockFile(const std::string& spec) {
  std::string key;
  if (spec.rfind("io:", 0) == 0) key = "io-" + spec.substr(3);
  else if (spec.rfind("gpio:", 0) == 0) key = "gpio-" + std::filesystem::path(spec.substr(5, spec.find(':', 5) - 5)).filename().string();
  else return {};
  // A slash left in the key would turn the single file name into a path through subdirectories.
  for (char& c : key)
    if (c == '/' || static_cast<unsigned char>(c) < 33) c = '_';
  return std::filesystem::path("/run/lock") / ("talverno-" + key + ".lock");
}

}  // namespace talverno::platform
