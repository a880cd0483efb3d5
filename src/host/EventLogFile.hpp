// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The event log: one line per event, "SECONDS EVENT [ARGS]". On a regular
// file the lines are written into the file mapped shared into memory, so
// that each is in the page cache as it happens (a kill loses nothing) and
// a step writes no system call: the file grows by reserved chunks, and is
// cut to its last line when the log closes (after a kill the rest of the
// last chunk reads as NUL bytes). Where it cannot be mapped (a pipe, a
// full disk) each line is written as it happens, a motor move's lines held
// and written together when the move ends.
#include <cstddef>
#include <string>

#include "console/Console.hpp"

namespace talverno::platform {

class EventLogFile : public console::EventLog {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit EventLogFile(const std::string& path);
  ~EventLogFile() override;
  EventLogFile(const EventLogFile&) = delete;
  EventLogFile& operator=(const EventLogFile&) = delete;
  void record(double seconds, std::string_view event) override;
  void moveBegins() override { holding_ = !map_; }
  void moveEnds() override;
  // The first write error, "" while every line was written.
  const std::string& failure() const { return failure_; }

  // The chunk the mapped file grows by.
  static constexpr std::size_t kChunkBytes = std::size_t{16} << 20;

 private:
  std::string path_;
  int fd_;
  std::string failure_;
  bool holding_ = false;
  std::string held_;  // whole lines of the move under way, when not mapped
  void writeOut(const std::string& text);

  char* map_ = nullptr;
  std::size_t mapped_ = 0;  // bytes of the file mapped (reserved on the disk)
  std::size_t used_ = 0;    // bytes of lines in it
  // Reserves and maps room for `more` bytes after used_; false (and the
  // mapping given up) when the disk or the file cannot take it.
  bool grow(std::size_t more);
  void unmap();
};

}  // namespace talverno::platform
