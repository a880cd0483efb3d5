// SPDX-License-Identifier: GPL-2.0-or-later
// The angle forms typed at G and in programs, on any text: an angle within
// the bounds of its units or nothing, and its text form never overflows.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "division/AngleText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talverno;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (const auto units = parseAngle(text)) {
    if (*units < 0) std::abort();
    (void)dmsText(degreesOf(*units));
  }
  if (const auto a = parseSignedAngle(text)) {
    if (a->units < 0 || (a->sign != 0 && a->sign != '+' && a->sign != '-')) std::abort();
    (void)dmsText(degreesOf(a->units));
  }
  return 0;
}
