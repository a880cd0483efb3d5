// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/SignalLine.hpp"

#include <cstdlib>

namespace talverno {

std::optional<SignalLine> parseSignalLine(const std::string& name) {
  struct Named {
    const char* name;
    SignalLine::Kind kind;
    int bit;
    bool inverted;
  };
  static constexpr Named kNamed[] = {
      {"ack", SignalLine::Kind::Status, 6, false},       {"busy", SignalLine::Kind::Status, 7, true},
      {"paper-out", SignalLine::Kind::Status, 5, false}, {"select", SignalLine::Kind::Status, 4, false},
      {"error", SignalLine::Kind::Status, 3, false},     {"d4", SignalLine::Kind::Data, 4, false},
      {"d5", SignalLine::Kind::Data, 5, false},          {"d6", SignalLine::Kind::Data, 6, false},
      {"d7", SignalLine::Kind::Data, 7, false},
  };
  for (const Named& n : kNamed)
    if (name == n.name) return SignalLine{n.kind, n.bit, n.inverted, name};
  if (name.rfind("gpio:", 0) == 0 && name.size() > 5 && name.size() <= 9) {
    char* end = nullptr;
    const long offset = std::strtol(name.c_str() + 5, &end, 10);
    if (*end == '\0' && name[5] >= '0' && name[5] <= '9' && offset >= 0 && offset < 4096)
      return SignalLine{SignalLine::Kind::Gpio, static_cast<int>(offset), false, name};
  }
  return std::nullopt;
}

int db25Pin(const SignalLine& line) {
  if (line.kind == SignalLine::Kind::Data) return 2 + line.number;  // d4 is pin 6
  if (line.kind == SignalLine::Kind::Gpio) return 0;
  switch (line.number) {
    case 6: return 10;
    case 7: return 11;
    case 5: return 12;
    case 4: return 13;
    default: return 15;
  }
}

}  // namespace talverno
