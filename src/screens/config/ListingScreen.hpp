// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include "session/Session.hpp"

namespace talverno {

// From the cursor line: the title, a rule, the work-directory listing, a rule.
void writeListing(Session& s);

}  // namespace talverno
