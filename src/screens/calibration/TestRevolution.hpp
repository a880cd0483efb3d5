// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "session/Session.hpp"

namespace talverno {

// One motor revolution with the calibration values, a ring of circles drawn
// as it goes; ends with the port idle.
void testRevolution(Session& s);

}  // namespace talverno
