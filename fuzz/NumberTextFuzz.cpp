// SPDX-License-Identifier: GPL-2.0-or-later
// The number reader and the number text form: any text either is no number
// or reads to a value whose text form reads back to the same text form.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "console/Failure.hpp"
#include "console/NumberText.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace talverno::console;
  const auto value = parseNumberText(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!value) return 0;
  for (Precision p : {Precision::Single, Precision::Double}) {
    std::string text;
    try {
      text = numberText(*value, p);
      (void)screenNumber(*value, p);
    } catch (const RuntimeFailure&) {
      continue;  // not finite in this precision
    }
    const auto again = parseNumberText(text);
    if (!again) std::abort();
    // Fifteen digits identify a double: its text form reads back to itself.
    // Seven digits are the single-precision form: its text reads back within
    // half a unit of the seventh digit (and one rounding to single).
    if (p == Precision::Double && numberText(*again, p) != text) std::abort();
    const double shown = p == Precision::Single ? static_cast<float>(*value) : *value;
    if (p == Precision::Single && std::fabs(*again - shown) > 6e-7 * std::fabs(shown)) std::abort();
  }
  return 0;
}
