// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/config/ListingScreen.hpp"

#include <string>

#include "config/WorkDirectory.hpp"
#include "screens/flow/ScreenText.hpp"

namespace talverno {

// Asks for the directory's lines at each call, so the load and save screens, which call it on
// every round, list them anew.
void writeListing(Session& s) {
  writeLine(s, "           FILE DI CONFIGURAZIONE PRESENTI NELLA DIRECTORY DI LAVORO");
  writeLine(s, std::string(79, '-'));
  for (const std::string& line : listingLines(s.workDir)) s.text().writeLine(line);
  writeLine(s, std::string(79, '-'));
}

}  // namespace talverno
