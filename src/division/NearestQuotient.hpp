// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Whole-number division rounded as the division layer rounds: to the
// nearest, halves to even.

namespace talverno {

// num / den to the nearest whole number, halves to even; den > 0, num >= 0.
// Wide enough for any step count times any angle in units (a 128-bit product).
__extension__ typedef __int128 WideQuotient;
constexpr WideQuotient nearestQuotient(WideQuotient num, WideQuotient den) {
  const WideQuotient q = num / den, twice = 2 * (num % den);
  return twice > den || (twice == den && q % 2 != 0) ? q + 1 : q;
}

}  // namespace talverno
