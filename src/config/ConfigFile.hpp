// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The nine-line CP437 text form of a MachineConfig (".tav" files).
#include <filesystem>
#include <string>

#include "config/MachineConfig.hpp"

namespace talverno {

class ConfigFile {
 public:
  // Derives the two stored labels into the record, then writes the file
  // atomically (a temporary file in the same directory, flushed, renamed
  // over the old one). Throws RuntimeFailure when it cannot be written, or
  // when its timing is one read() refuses.
  static void write(const std::filesystem::path& path, MachineConfig& record);
  // Reads blocks of sixteen items until the end of the file; the last block
  // stands. A missing file, an end inside a block, a malformed number or a
  // timing below kShortestTimingSeconds throws RuntimeFailure, the record
  // keeping the items read before it.
  static void read(const std::filesystem::path& path, MachineConfig& record);
  // The file's bytes for the record as it stands (labels already derived).
  static std::string text(const MachineConfig& record);
  // The label rules of the motor and the ratio (the step mode's label is derived from it).
  static void deriveLabels(MachineConfig& record);
  // The default configuration of the first run (prova.tav).
  static MachineConfig defaultRecord();
};

}  // namespace talverno
