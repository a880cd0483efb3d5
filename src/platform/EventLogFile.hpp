// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The event log: one line per event, "SECONDS EVENT [ARGS]", each written to
// the file as it happens so that the log survives a kill; the lines of a
// motor move (its port bytes, with the times they were written) are held in
// memory and written in one go when it ends, so that no step waits for the
// disk. A kill during a move loses that move's lines only.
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
  void moveBegins() override { holding_ = true; }
  void moveEnds() override;
  // The first write error, "" while every line was written.
  const std::string& failure() const { return failure_; }

 private:
  std::string path_;
  int fd_;
  std::string failure_;
  bool holding_ = false;
  std::string held_;  // whole lines of the move under way
  void writeOut(const std::string& text);
};

}  // namespace talverno::platform
