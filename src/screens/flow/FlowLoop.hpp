// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "session/Screen.hpp"

namespace talverno {

// Runs screens until the program ends; the only place that catches traps,
// run-time failures and the end of the program. Returns the exit status.
int runScreens(Session& session, Screen first);

}  // namespace talverno
