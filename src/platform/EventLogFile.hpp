#pragma once
// The event log: one line per event, "SECONDS EVENT [ARGS]".
#include <cstdio>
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

 private:
  std::FILE* file_;
};

}  // namespace talverno::platform
