// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/SignalLine.hpp"

#include <cstdlib>

#include "config/PortBits.hpp"

namespace talverno {

// Turns a line's written name into a kind and a number, and finds the connector pin for such a
// pair. Names match exactly, case included. The number means something different for each kind, so
// the pin lookup has to branch on the kind first.
std::optional<SignalLine> parseSignalLine(const std::string& name) {
  for (const port_bits::StatusInput& in : port_bits::kStatusInputs)
    if (name == in.name) return SignalLine{SignalLine::Kind::Status, in.bit, in.inverted, name};
  for (int bit = port_bits::kFirstFreeDataBit; bit <= port_bits::kLastDataBit; ++bit)
    if (name == "d" + std::to_string(bit)) return SignalLine{SignalLine::Kind::Data, bit, false, name};
  // The order must follow FirmwareLine, because the index becomes the number: "coolant" gives 2,
  // which canOutput compares with kCoolant.
  static const char* const kFirmwareLines[] = {"probe", "cycle_start", "coolant", "spindle"};
  for (int n = 0; n < 4; ++n)
    if (name == kFirmwareLines[n]) return SignalLine{SignalLine::Kind::Firmware, n, false, name};
  // Nine characters leave at most four digits, so strtol cannot overflow. The digit test below
  // refuses the sign or blank that strtol would accept: "gpio:4095" passes, "gpio:+5" does not.
  if (name.rfind("gpio:", 0) == 0 && name.size() > 5 && name.size() <= 9) {
    char* end = nullptr;
    const long offset = std::strtol(name.c_str() + 5, &end, 10);
    if (*end == '\0' && name[5] >= '0' && name[5] <= '9' && offset >= 0 && offset < 4096)
      return SignalLine{SignalLine::Kind::Gpio, static_cast<int>(offset), false, name};
  }
  return std::nullopt;
}

int db25Pin(const SignalLine& line) {
  if (line.kind == SignalLine::Kind::Data) return port_bits::dataPin(line.number);
  if (line.kind == SignalLine::Kind::Gpio || line.kind == SignalLine::Kind::Firmware) return 0;
  for (const port_bits::StatusInput& in : port_bits::kStatusInputs)
    if (in.bit == line.number) return in.pin;
  return 0;
}

}  // namespace talverno
