// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/MachineSettings.hpp"

#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>

#include "config/AtomicFile.hpp"
#include "config/BoundedFile.hpp"
#include "console/Failure.hpp"

namespace talverno {
namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A finite number from 0 to `most`, written completely.
bool readNumber(const std::string& text, double most, double& out) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > most) return false;
  out = v;
  return true;
}

std::string numberText(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

constexpr std::size_t kMostBytes = 64 * 1024;  // a settings file is a few lines

}  // namespace

std::filesystem::path settingsPath(const std::filesystem::path& configFile) {
  std::filesystem::path p = configFile;
  return p.replace_extension(".ini");
}

MachineSettings parseSettings(const std::string& text, const std::string& fileName, SettingsNotes& notes) {
  MachineSettings s;
  std::istringstream in(text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    const std::string content = trimmed(line);
    if (content.empty() || content[0] == '#') continue;
    const auto equals = content.find('=');
    const std::string key = trimmed(content.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : trimmed(content.substr(equals + 1));
    // Said on the configuration summary, in the screens' language.
    auto refuse = [&](const char* expected) {
      notes.refused.push_back(fileName + " riga " + std::to_string(number) + ": " + key + " errato (" + expected +
                              ")");
    };
    double v = 0;
    if (key == "backlash_degrees") {
      if (readNumber(value, 360, v)) s.backlashDegrees = v;
      else refuse("0-360 gradi");
    } else if (key == "approach") {
      if (value == "cw") s.approach = ApproachSide::Clockwise;
      else if (value == "ccw") s.approach = ApproachSide::CounterClockwise;
      else refuse("cw o ccw");
    } else if (key == "ramp_start_seconds") {
      if (readNumber(value, 10, v)) s.rampStartSeconds = v;
      else refuse("0-10 s");
    } else if (key == "ramp_steps") {
      if (readNumber(value, 1'000'000, v) && v == std::floor(v)) s.rampSteps = static_cast<long>(v);
      else refuse("passi interi");
    } else {
      s.unknownLines.push_back(content);
      notes.unknownKeys.push_back(key);
    }
  }
  return s;
}

MachineSettings readSettings(const std::filesystem::path& configFile, SettingsNotes& notes) {
  const std::filesystem::path path = settingsPath(configFile);
  // A configuration without settings of its own has the defaults.
  const auto bytes = readBoundedFile(path, kMostBytes, "a settings file", FileLinks::Follow, true);
  if (!bytes) return MachineSettings{};
  return parseSettings(*bytes, path.filename().string(), notes);
}

std::string settingsText(const MachineSettings& s) {
  const MachineSettings d;
  std::string t = "# TALVERNO machine settings for the configuration of the same name\n";
  if (s.backlashDegrees != d.backlashDegrees) t += "backlash_degrees = " + numberText(s.backlashDegrees) + "\n";
  if (s.approach != d.approach) t += std::string("approach = ") + (s.approach == ApproachSide::Clockwise ? "cw" : "ccw") + "\n";
  if (s.rampStartSeconds != d.rampStartSeconds) t += "ramp_start_seconds = " + numberText(s.rampStartSeconds) + "\n";
  if (s.rampSteps != d.rampSteps) t += "ramp_steps = " + std::to_string(s.rampSteps) + "\n";
  for (const std::string& line : s.unknownLines) t += line + "\n";
  return t;
}

void writeSettings(const std::filesystem::path& configFile, const MachineSettings& s) {
  const std::filesystem::path path = settingsPath(configFile);
  if (s.allDefault()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // no stale settings outlive a reset to the defaults
    if (ec) throw console::RuntimeFailure("cannot remove " + path.string() + ": " + ec.message());
    return;
  }
  writeFileAtomically(path, settingsText(s));
}

}  // namespace talverno
