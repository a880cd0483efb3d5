// SPDX-License-Identifier: GPL-2.0-or-later
// The key-script parser on any text: a script or a clear error, nothing else.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "frontends/headless/KeyScript.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const auto items = talverno::platform::parseKeyScript(std::string_view(reinterpret_cast<const char*>(data), size));
    for (const auto& item : items)
      if (item.waitSeconds && !(*item.waitSeconds >= 0 && std::isfinite(*item.waitSeconds))) std::abort();
  } catch (const std::runtime_error&) {
  }
  return 0;
}
