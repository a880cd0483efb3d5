// SPDX-License-Identifier: GPL-2.0-or-later
#include "session/Session.hpp"

#include "console/Cp437.hpp"

namespace talverno {

void Session::at(int row, int column, std::string_view utf8) {
  console.text.moveTo(row, column);
  console.text.write(console::cp437(utf8));
}

void Session::write(std::string_view utf8) { console.text.write(console::cp437(utf8)); }

void Session::writeLine(std::string_view utf8) { console.text.writeLine(console::cp437(utf8)); }

void Session::showHelp(Screen self, const console::Help& help) {
  bindTrap(console::TrapKey::F1, std::move(self));
  enable(console::TrapKey::F1);
  pager.show(help);
}

void Session::bindTrap(console::TrapKey key, Screen handler) { console.traps.bind(key, std::move(handler)); }

}  // namespace talverno
