// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board check of --port-test=grbl:DEVICE: the firmware found and set up,
// its two outputs alone, its inputs read, then one slow revolution each way,
// with a line on standard output for each.
#include <iosfwd>

#include "devices/GrblConnection.hpp"

namespace talverno::platform {

// Returns the exit status (4 when the device cannot be used, said on `err`).
int checkGrblBoard(const GrblSpec& spec, std::ostream& out, std::ostream& err);

}  // namespace talverno::platform
