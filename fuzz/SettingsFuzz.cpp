// SPDX-License-Identifier: GPL-2.0-or-later
// The machine settings reader on any text: never a crash; what it takes is
// written back as a text that reads to the same settings.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "config/MachineSettings.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talverno;
  SettingsNotes notes;
  const MachineSettings s = parseSettings(std::string(reinterpret_cast<const char*>(data), size), "m.ini", notes);
  const std::string text = settingsText(s);
  SettingsNotes again;
  const MachineSettings back = parseSettings(text, "m.ini", again);
  if (settingsText(back) != text) std::abort();
  return 0;
}
