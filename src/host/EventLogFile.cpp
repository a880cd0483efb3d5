// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/EventLogFile.hpp"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace talverno::platform {

EventLogFile::EventLogFile(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
  if (fd_ < 0) fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);  // a write-only device
  if (fd_ < 0) throw std::runtime_error("cannot create the event log " + path + ": " + std::strerror(errno));
  struct stat st {};
  if (fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) grow(kChunkBytes);
}

EventLogFile::~EventLogFile() {
  moveEnds();  // a move cut short by the end of the program: its lines too
  unmap();
  close(fd_);
}

void EventLogFile::unmap() {
  if (!map_) return;
  munmap(map_, mapped_);
  map_ = nullptr;
  // The file ends at its last line.
  if (ftruncate(fd_, static_cast<off_t>(used_)) != 0 && failure_.empty()) failure_ = std::strerror(errno);
  if (lseek(fd_, static_cast<off_t>(used_), SEEK_SET) < 0 && failure_.empty()) failure_ = std::strerror(errno);
}

bool EventLogFile::grow(std::size_t more) {
  const std::size_t size = mapped_ + std::max(kChunkBytes, more);
  // Reserved on the disk first: a page of a sparse file that the disk
  // cannot hold would end the program (SIGBUS) when written.
  const int reserved = posix_fallocate(fd_, 0, static_cast<off_t>(size));
  void* at = MAP_FAILED;
  if (reserved == 0)
    at = map_ ? mremap(map_, mapped_, size, MREMAP_MAYMOVE)
              : mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (at == MAP_FAILED) {
    // Written line by line from here on: the lines so far stay as they are.
    unmap();
    return false;
  }
  map_ = static_cast<char*>(at);
  mapped_ = size;
  return true;
}

void EventLogFile::record(double seconds, std::string_view event) {
  // Sized from the text's own length: a virtual clock far in the future
  // (a file timing of 1e30 s) writes more digits than any fixed buffer.
  const int n = std::snprintf(nullptr, 0, "%.6f ", seconds);
  if (n < 0) return;
  std::string line(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(line.data(), line.size(), "%.6f ", seconds);
  line.pop_back();
  line.append(event);
  line += '\n';
  if (map_ && (used_ + line.size() <= mapped_ || grow(line.size()))) {
    std::memcpy(map_ + used_, line.data(), line.size());
    used_ += line.size();
    return;
  }
  if (holding_) {
    held_ += line;
    return;
  }
  writeOut(line);
}

void EventLogFile::moveEnds() {
  holding_ = false;
  if (held_.empty()) return;
  writeOut(held_);
  held_.clear();
}

void EventLogFile::writeOut(const std::string& text) {
  // Whole lines in one write: a reader never sees half a line.
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t wrote = ::write(fd_, text.data() + done, text.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      if (failure_.empty()) failure_ = std::strerror(wrote < 0 ? errno : ENOSPC);
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
}

}  // namespace talverno::platform
