// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board check of --port-test: each of the four lines alone, then one
// slow revolution each way, with a line on standard output for each.
#include <iosfwd>
#include <string>

#include "drive/PortDevice.hpp"
#include "drive/SimulatedBoard.hpp"

namespace talverno::platform {

// On the simulated board (`board`, else none) it says what it would do,
// without pausing. Returns the exit status.
int checkBoard(PortDevice& device, SimulatedBoard* board, const std::string& name, std::ostream& out);

}  // namespace talverno::platform
