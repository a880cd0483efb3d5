/*
 * Truncates the named file, then formats events through one stdio stream held from construction to
 * destruction.
 */
#include "platform/EventLogFile.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace talverno::platform {

EventLogFile::EventLogFile(const std::string& path) : file_(std::fopen(path.c_str(), "w")) {
  if (!file_) throw std::runtime_error("cannot create the event log " + path + ": " + std::strerror(errno));
}

EventLogFile::~EventLogFile() { std::fclose(file_); }

void EventLogFile::record(double seconds, std::string_view event) {
  // A string_view need not end in a null, so its length bounds the print, as an int.
  std::fprintf(file_, "%.6f %.*s\n", seconds, static_cast<int>(event.size()), event.data());
}

}  // namespace talverno::platform
