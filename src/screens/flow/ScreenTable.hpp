// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Every screen the flow loop enters, with its name and its trap policy.
#include <span>
#include <vector>

#include "session/TrapPolicy.hpp"

namespace talverno {

std::vector<ScreenSpec> screenTable();

// The entry of a screen; std::logic_error when it is not in the table.
const ScreenSpec& specOf(std::span<const ScreenSpec> table, Screen screen);

}  // namespace talverno
