// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board's other lines, by the names the settings give them: the five
// status inputs of a parallel port, its four free data outputs, or a line
// of a GPIO chip.
#include <optional>
#include <string>

namespace talverno {

struct SignalLine {
  enum class Kind { Status, Data, Gpio };
  Kind kind = Kind::Status;
  int number = 0;         // the status or data register's bit, or the GPIO line's offset
  bool inverted = false;  // BUSY: the register reads the inverse of the pin
  std::string name;       // as written: "ack", "d5", "gpio:17"

  bool canInput() const { return kind != Kind::Data; }     // a status line or a GPIO line
  bool canOutput() const { return kind != Kind::Status; }  // a free data line or a GPIO line
  bool operator==(const SignalLine& o) const { return kind == o.kind && number == o.number; }
};

// A status input by its name ("ack", "busy", ...: config/PortBits.hpp), a
// free data bit "d4" to "d7", or "gpio:N"; nullopt for anything else.
std::optional<SignalLine> parseSignalLine(const std::string& name);
// The DB-25 pin of a parallel-port line, 0 for a GPIO line.
int db25Pin(const SignalLine& line);

}  // namespace talverno
