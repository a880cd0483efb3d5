// SPDX-License-Identifier: GPL-2.0-or-later
// The configuration reader on any bytes: never a crash, a hang or a leak;
// and what it reads is written back and read again to the same values.
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "config/ConfigFile.hpp"
#include "console/Failure.hpp"
#include "console/NumberText.hpp"

namespace {

std::filesystem::path scratch(const char* name) {
  static const std::filesystem::path dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "talverno-fuzz-XXXXXX").string();
    return std::filesystem::path(mkdtemp(t.data()));
  }();
  return dir / name;
}

void put(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talverno;
  put(scratch("in.tav"), std::string(reinterpret_cast<const char*>(data), size));
  MachineConfig first;
  try {
    ConfigFile::read(scratch("in.tav"), first);
  } catch (const console::RuntimeFailure&) {
    return 0;
  }
  first.menuChoice.clear();  // keep the motor label as read
  MachineConfig stored = first;
  ConfigFile::deriveLabels(stored);
  std::string text;
  try {
    text = ConfigFile::text(stored);
  } catch (const console::RuntimeFailure&) {
    return 0;  // a value the file form cannot hold (a single beyond its range)
  }
  put(scratch("out.tav"), text);
  MachineConfig second;
  ConfigFile::read(scratch("out.tav"), second);  // must not fail
  using console::numberText;
  using console::Precision;
  // Singles are stored to seven digits: back within half a unit of the last.
  const auto near = [](float a, float b) { return std::fabs(double{a} - double{b}) <= 6e-7 * std::fabs(double{b}); };
  if (second.fileName != stored.fileName || second.motorLabel != stored.motorLabel ||
      second.stepMode != stored.stepMode || second.ratioKindLabel != stored.ratioKindLabel ||
      !near(second.stepsPerRev, stored.stepsPerRev) || !near(second.timingSeconds, stored.timingSeconds) ||
      numberText(second.ratio, Precision::Double) != numberText(stored.ratio, Precision::Double))
    std::abort();
  return 0;
}
