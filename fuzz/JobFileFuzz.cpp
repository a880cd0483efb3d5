// SPDX-License-Identifier: GPL-2.0-or-later
// The job-record reader on any bytes: never a crash, a hang, undefined
// behaviour or a leak; it reads a record or refuses it.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "jobs/JobFiles.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    const talverno::jobs::JobFile f = talverno::jobs::parseJobFile("fuzz", bytes);
    (void)talverno::jobs::jobComplete(f);
  } catch (const std::runtime_error&) {
    // Refused: what the reader must do with anything that is no record.
  }
  return 0;
}
