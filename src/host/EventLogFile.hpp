// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The event log: one line per event, "SECONDS EVENT [ARGS]". Into a regular
// file each line is written whole as it happens, in one write: a kill
// loses nothing and leaves a text file that ends with a newline, and a
// disk that refuses a line ends the log there with whole lines only (the
// part of a line it took is cut off again). Into a pipe or a device,
// where a write can block, a motor move's lines are held and written
// together when the move ends.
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
  void moveBegins() override { holding_ = !regular_; }
  void moveEnds() override;
  // The first write error, "" while every line was written.
  const std::string& failure() const { return failure_; }

 private:
  std::string path_;
  int fd_;
  bool regular_ = false;
  std::size_t size_ = 0;  // bytes of whole lines in a regular file
  std::string failure_;
  bool holding_ = false;
  std::string held_;  // whole lines of the move under way, into a pipe or device
  std::string line_;  // the line being made, kept to spare an allocation a step
  void writeOut(const std::string& text);
};

}  // namespace talverno::platform
