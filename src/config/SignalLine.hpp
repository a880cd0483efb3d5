// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The board's other lines, by the names the settings give them: the five
// status inputs of a parallel port, its four free data outputs, a line
// of a GPIO chip, or a line of the grbl firmware (its probe and cycle-start
// inputs, its coolant and spindle outputs).
#include <optional>
#include <string>

namespace talverno {

struct SignalLine {
  enum class Kind { Status, Data, Gpio, Firmware };
  // The firmware's lines, by number.
  enum FirmwareLine { kProbe = 0, kCycleStart = 1, kCoolant = 2, kSpindle = 3 };
  Kind kind = Kind::Status;
  int number = 0;         // the status or data register's bit, or the GPIO line's offset
  bool inverted = false;  // BUSY: the register reads the inverse of the pin
  std::string name;       // as written: "ack", "d5", "gpio:17"

  bool canInput() const {
    return kind == Kind::Firmware ? number <= kCycleStart : kind != Kind::Data;
  }  // a status line, a GPIO line, the probe or cycle start
  bool canOutput() const {
    return kind == Kind::Firmware ? number >= kCoolant : kind != Kind::Status;
  }  // a free data line, a GPIO line, the coolant or the spindle
  bool operator==(const SignalLine& o) const { return kind == o.kind && number == o.number; }
};

// A status input by its name ("ack", "busy", ...: config/PortBits.hpp), a
// free data bit "d4" to "d7", "gpio:N", or grbl's "probe", "cycle_start",
// "coolant" and "spindle"; nullopt for anything else.
std::optional<SignalLine> parseSignalLine(const std::string& name);
// The DB-25 pin of a parallel-port line, 0 for a GPIO line.
int db25Pin(const SignalLine& line);

}  // namespace talverno
