// SPDX-License-Identifier: GPL-2.0-or-later
#include "screens/config/ListingScreen.hpp"

#include <string>

#include "config/WorkDirectory.hpp"

namespace talverno {

void writeListing(Session& s) {
  s.writeLine("           FILE DI CONFIGURAZIONE PRESENTI NELLA DIRECTORY DI LAVORO");
  s.writeLine(std::string(79, '-'));
  for (const std::string& line : listingLines(s.workDir)) s.text().writeLine(line);
  s.writeLine(std::string(79, '-'));
}

}  // namespace talverno
