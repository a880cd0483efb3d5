// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The event log: one line per event, "SECONDS EVENT [ARGS]", each written to
// the file as it happens so that the log survives a kill and can be followed
// while the motor runs.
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
  // The first write error, "" while every line was written.
  const std::string& failure() const { return failure_; }

 private:
  std::string path_;
  int fd_;
  std::string failure_;
};

}  // namespace talverno::platform
