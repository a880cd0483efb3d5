// SPDX-License-Identifier: GPL-2.0-or-later
#include "host/EventLogFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace talverno::platform {

EventLogFile::EventLogFile(const std::string& path)
    : path_(path), fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) {
  if (fd_ < 0) throw std::runtime_error("cannot create the event log " + path + ": " + std::strerror(errno));
  struct stat st {};
  regular_ = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

EventLogFile::~EventLogFile() {
  moveEnds();  // a move cut short by the end of the program: its lines too
  close(fd_);
}

void EventLogFile::record(double seconds, std::string_view event) {
  if (!failure_.empty()) return;  // the log ends at the first line refused
  // Sized from the text's own length: a virtual clock far in the future
  // (a file timing of 1e30 s) writes more digits than any fixed buffer.
  const int n = std::snprintf(nullptr, 0, "%.6f ", seconds);
  if (n < 0) return;
  line_.assign(static_cast<std::size_t>(n) + 1, '\0');
  std::snprintf(line_.data(), line_.size(), "%.6f ", seconds);
  line_.pop_back();
  line_.append(event);
  line_ += '\n';
  if (holding_) {
    held_ += line_;
    return;
  }
  writeOut(line_);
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
      // The part of a line the disk took is cut off again: the file ends
      // with the last whole line.
      if (regular_ && done > 0 && ftruncate(fd_, static_cast<off_t>(size_)) == 0)
        lseek(fd_, static_cast<off_t>(size_), SEEK_SET);
      return;
    }
    done += static_cast<std::size_t>(wrote);
  }
  size_ += text.size();
}

}  // namespace talverno::platform
