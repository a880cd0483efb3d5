// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// One program at a time on a work directory, and on a port device that has
// no claim of its own (direct I/O, GPIO): an exclusive flock on the folder
// itself or on a lock file, released by the kernel when the process ends in
// any way.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace talverno::platform {

// Another process holds the lock: the program does not start (status 5).
class InstanceBusy : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class InstanceLock {
 public:
  InstanceLock() = default;
  // Locks `path`, a folder or a file (made when missing, never through a
  // link). Throws InstanceBusy naming the holder and `what` ("the work
  // directory DIR"), std::runtime_error when it cannot be opened or locked.
  InstanceLock(const std::filesystem::path& path, const std::string& what);
  ~InstanceLock();
  InstanceLock(InstanceLock&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  InstanceLock& operator=(InstanceLock&& other) noexcept;
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  bool held() const { return fd_ >= 0; }
  // Whether the lock is on the file or folder now found at `path` (a folder
  // locked and then renamed is still held under its new name).
  bool holds(const std::filesystem::path& path) const;

 private:
  int fd_ = -1;
};

}  // namespace talverno::platform
