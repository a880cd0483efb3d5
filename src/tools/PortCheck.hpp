// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board check of --port-test: each of the four lines alone, then one
// slow revolution each way, with a line on standard output for each.
#include <iosfwd>
#include <string>

#include "drive/PortDevice.hpp"

namespace talverno::platform {

// `simulated` says what it would do without pausing. Returns the status.
int checkBoard(PortDevice& device, const std::string& name, bool simulated, std::ostream& out);

}  // namespace talverno::platform
