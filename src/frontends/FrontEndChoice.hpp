// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
#include <memory>
#include <string>

#include "console/Console.hpp"

namespace talverno::platform {

// "window" where a display is available, else "terminal" when standard input
// and output are one terminal, else "".
std::string defaultFrontEnd();
// The window or the terminal front end; throws std::runtime_error when it
// cannot start.
// `title` names the program and the port device in use.
std::unique_ptr<console::FrontEnd> makeInteractiveFrontEnd(const std::string& name, const std::string& title);

}  // namespace talverno::platform
