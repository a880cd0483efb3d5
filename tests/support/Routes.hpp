// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Named routes through the program for key scripts: the keys that bring a
// session from its start to a screen, so that tests say where they go.
#include <string>

namespace talverno::testing::routes {

// The configuration `name` loaded, on the positioning screen.
inline std::string toPositioning(const std::string& name = "prova") { return "N " + name + " <Enter> S x "; }
// On the mode choice.
inline std::string toModeChoice(const std::string& name = "prova") { return toPositioning(name) + "<Space> "; }
// The automatic run started with these inputs, in the sense `sense` (O or A).
inline std::string toAutomaticRun(const std::string& name = "prova", const std::string& object = "100",
                                  const std::string& tool = "6", const std::string& distance = "20",
                                  const std::string& count = "16", const std::string& sense = "O") {
  return toModeChoice(name) + "A " + object + " <Enter> " + tool + " <Enter> " + distance + " <Enter> " + count +
         " <Enter> " + sense + " N ";
}
// The manual run started with these inputs.
inline std::string toManualRun(const std::string& name = "prova", const std::string& object = "100",
                               const std::string& tool = "4", const std::string& distance = "20") {
  return toModeChoice(name) + "M " + object + " <Enter> " + tool + " <Enter> " + distance + " <Enter> N ";
}
// The end screen, after a manual run ended by F2.
inline std::string toEndScreen() { return toManualRun() + "<F2> "; }

}  // namespace talverno::testing::routes
