// SPDX-License-Identifier: GPL-2.0-or-later
#include "config/MachineSettings.hpp"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>
#include <system_error>

#include "config/AtomicFile.hpp"
#include "config/BoundedFile.hpp"
#include "config/SignalLine.hpp"
#include "console/Failure.hpp"
#include "console/Translate.hpp"

namespace talverno {
namespace {

// Reads and writes the settings text that lies beside a machine configuration. Both directions
// find the file through settingsPath. Reading passes the bounded bytes to parseSettings, where a
// refused value becomes a note and leaves its field as it was; writing passes settingsText to an
// atomic save. Lines with unknown keys travel through the settings object, so that a save puts
// them back. A new key needs its place in three spots that must agree: the list of known keys, a
// branch of the parser and the writer.
std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
}

// A finite number from 0 to `most`, written completely.
bool readNumber(const std::string& text, double most, double& out) {
  double v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  // from_chars stops at the first character that does not fit, so "5mm" converts but fails the end
  // test. It also reads "inf" and "nan", hence the isfinite test. `out` is written only on
  // success, so a refused value leaves the caller's number alone.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v) || v < 0 || v > most) return false;
  out = v;
  return true;
}

// Without a precision, to_chars gives the shortest text that from_chars reads back to the same
// double, 0.1 as "0.1", and no locale can turn its point into a comma. A value thus survives any
// number of saves unchanged.
std::string numberText(double v) {
  char buffer[64];
  const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, end) : "0";
}

constexpr std::size_t kMostBytes = 64 * 1024;  // a settings file is a few lines

}  // namespace

std::filesystem::path settingsPath(const std::filesystem::path& configFile) {
  std::filesystem::path p = configFile;
  p.replace_extension(".ini");
  // Found as the configuration is, whatever the case of its letters (M.INI
  // beside M.TAV); a new one is NAME.ini.
  std::error_code ec;
  // The exact name wins over one that differs only in case, and the folder is scanned only when it
  // is missing.
  if (std::filesystem::exists(p, ec)) return p;
  auto lower = [](std::string t) {
    // The cast matters: tolower is undefined for a negative char, which a byte above 127 is where
    // char is signed.
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return t;
  };
  const std::string want = lower(p.filename().string());
  // The dot serves the scan alone: the result is built on p.parent_path(), so a bare file name
  // stays bare.
  const std::filesystem::path dir = p.parent_path().empty() ? "." : p.parent_path();
  // Errors go to `ec` instead of being thrown, so a folder that cannot be listed ends the scan and
  // NAME.ini is returned.
  for (std::filesystem::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (lower(it->path().filename().string()) == want) return p.parent_path() / it->path().filename();
  return p;
}

// Starts from the defaults and changes a field only when its line is accepted. The first accepted
// value of a key stands, and a refused one does not count: after "approach = up", a later
// "approach = cw" is taken, and a third approach line is refused as a repeat.
MachineSettings parseSettings(const std::string& text, const std::string& fileName, SettingsNotes& notes) {
  MachineSettings s;
  std::vector<std::pair<SignalLine, std::string>> used;  // each line taken, and by which key
  std::vector<std::string> given;                        // each known key once
  // A UTF-8 byte-order mark (as Notepad writes) is no part of the first key.
  std::istringstream in(text.rfind("\xEF\xBB\xBF", 0) == 0 ? text.substr(3) : text);
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    // Blank and comment lines are counted too, so the number in a note is the one an editor shows.
    ++number;
    const std::string content = trimmed(line);
    // Only a # that opens the line makes a comment: in "ramp_steps = 5 # slow" the tail belongs to
    // the value, which is then refused. Comment lines are not kept, so a save drops them.
    if (content.empty() || content[0] == '#') continue;
    const auto equals = content.find('=');
    // Without an equals sign `equals` is npos, so the whole line becomes the key and the value is
    // empty.
    const std::string key = trimmed(content.substr(0, equals));
    const std::string value = equals == std::string::npos ? "" : trimmed(content.substr(equals + 1));
    // Said on the configuration summary, in the screens' language.
    auto refuse = [&](const std::string& expected) {
      notes.refused.push_back(
          console::trf("%s riga %d: %s errato (%s)", fileName.c_str(), number, key.c_str(), expected.c_str()));
    };
    double v = 0;
    // Must name each key that has a branch below. One left out would still be parsed, but would
    // never enter `given`, and its second line would silently replace the first.
    const bool known = key == "backlash_degrees" || key == "approach" || key == "ramp_start_seconds" ||
                       key == "ramp_steps" || key == "index_input" || key == "trigger_input" || key == "done_output" ||
                       key == "clamp_output" || key == "index_active" || key == "trigger_active" ||
                       key == "index_tolerance_degrees" || key == "index_width_degrees" ||
                       key == "done_pulse_seconds" || key == "clamp_settle_seconds";
    // A key given again after a value was taken: the first stands.
    if (known && std::find(given.begin(), given.end(), key) != given.end()) {
      refuse(console::tr("data due volte: vale la prima"));
      continue;
    }
    // The branches report a refusal only by adding a note, so the count before them shows
    // afterwards whether the line was accepted.
    const std::size_t refusedBefore = notes.refused.size();
    if (key == "backlash_degrees") {
      if (readNumber(value, 360, v))
        s.backlashDegrees = v;
      else
        refuse(console::tr("0-360 gradi"));
    } else if (key == "approach") {
      if (value == "cw")
        s.approach = ApproachSide::Clockwise;
      else if (value == "ccw")
        s.approach = ApproachSide::CounterClockwise;
      else
        refuse(console::tr("cw o ccw"));
    } else if (key == "ramp_start_seconds") {
      if (readNumber(value, 10, v))
        s.rampStartSeconds = v;
      else
        refuse(console::tr("0-10 s"));
    } else if (key == "ramp_steps") {
      // Read as a double and then tested for a fraction: "200" and "2e2" both give 200, while
      // "2.5" is refused. The upper bound keeps the cast within a long.
      if (readNumber(value, 1'000'000, v) && v == std::floor(v))
        s.rampSteps = static_cast<long>(v);
      else
        refuse(console::tr("passi interi"));
    } else if (key == "index_input" || key == "trigger_input" || key == "done_output" || key == "clamp_output") {
      const bool input = key == "index_input" || key == "trigger_input";
      // Lines are compared in this parsed form, not as typed text, and inputs and outputs share
      // one list, so no two keys can hold the same line.
      const auto named = parseSignalLine(value);
      std::string* target = key == "index_input"     ? &s.indexInput
                            : key == "trigger_input" ? &s.triggerInput
                            : key == "done_output"   ? &s.doneOutput
                                                     : &s.clampOutput;
      // The key that already holds this line; empty means free, which works because a key in the
      // list is never empty.
      std::string taken;
      if (named)
        for (const auto& [other, by] : used)
          if (other == *named) taken = by;
      // Tested before the general refusal so that these four names get a message saying why.
      if (!input && (value == "d0" || value == "d1" || value == "d2" || value == "d3"))
        refuse(console::tr("d0-d3 comandano la scheda: usare d4-d7 o gpio:N"));
      else if (!named || !(input ? named->canInput() : named->canOutput()))
        refuse(console::tr(input ? console::N_("ack, busy, paper-out, select, error o gpio:N")
                                 : console::N_("d4-d7 o gpio:N")));
      else if (!taken.empty())
        refuse(console::trf("linea gia' usata da %s", taken.c_str()));
      else {
        *target = value;
        // Entered only on acceptance, so a refused key does not keep its line from a later one.
        used.emplace_back(*named, key);
      }
    } else if (key == "index_active" || key == "trigger_active") {
      bool& high = key == "index_active" ? s.indexActiveHigh : s.triggerActiveHigh;
      if (value == "high")
        high = true;
      else if (value == "low")
        high = false;
      else
        refuse(console::tr("high o low"));
    } else if (key == "index_tolerance_degrees" || key == "index_width_degrees") {
      if (readNumber(value, 360, v))
        (key == "index_width_degrees" ? s.indexWidthDegrees : s.indexToleranceDegrees) = v;
      else
        refuse(console::tr("0-360 gradi"));
    } else if (key == "done_pulse_seconds" || key == "clamp_settle_seconds") {
      if (readNumber(value, 60, v))
        (key == "done_pulse_seconds" ? s.donePulseSeconds : s.clampSettleSeconds) = v;
      else
        refuse(console::tr("0-60 s"));
    } else {
      // Kept whole, without its outer blanks, for the next save. Unknown keys never enter `given`,
      // so repeated ones are all kept, in their order.
      s.unknownLines.push_back(content);
      notes.unknownKeys.push_back(key);
      notes.refused.push_back(
          console::trf("%s riga %d: %s sconosciuta, non usata (conservata)", fileName.c_str(), number, key.c_str()));
    }
    // Only an accepted line closes its key; a mistyped value can still be followed by a good one.
    if (known && notes.refused.size() == refusedBefore) given.push_back(key);
  }
  return s;
}

// A missing file gives the defaults in silence, one that cannot be read gives them with a note,
// and one that is read goes to the parser, whose notes carry the name actually found on disk.
MachineSettings readSettings(const std::filesystem::path& configFile, SettingsNotes& notes) {
  const std::filesystem::path path = settingsPath(configFile);
  // A configuration without settings of its own has the defaults.
  // Never through a link: its unknown lines would be copied into the next save.
  const BoundedRead read = tryReadBoundedFile(path, kMostBytes, "a settings file", FileLinks::Refuse, true);
  if (!read.failure.empty()) {
    // Said on the summary, file and why: the configuration loads with the defaults.
    notes.refused.push_back(
        console::trf("%s non letto, valgono i default: %s", path.filename().string().c_str(), read.failure.c_str()));
    return MachineSettings{};
  }
  if (!read.bytes) return MachineSettings{};
  return parseSettings(*read.bytes, path.filename().string(), notes);
}

// Writes only what differs from a fresh MachineSettings; the reader starts from the same defaults,
// so a value left out comes back as it was. The order of the lines is fixed here, which makes
// equal settings give equal text.
std::string settingsText(const MachineSettings& s) {
  const MachineSettings d;
  std::string t = "# TALVERNO machine settings for the configuration of the same name\n";
  if (s.backlashDegrees != d.backlashDegrees) t += "backlash_degrees = " + numberText(s.backlashDegrees) + "\n";
  if (s.approach != d.approach)
    t += std::string("approach = ") + (s.approach == ApproachSide::Clockwise ? "cw" : "ccw") + "\n";
  if (s.rampStartSeconds != d.rampStartSeconds) t += "ramp_start_seconds = " + numberText(s.rampStartSeconds) + "\n";
  if (s.rampSteps != d.rampSteps) t += "ramp_steps = " + std::to_string(s.rampSteps) + "\n";
  // A signal line is written whenever it has a name, without a comparison with the default.
  auto lineKey = [&](const char* key, const std::string& value) {
    if (!value.empty()) t += std::string(key) + " = " + value + "\n";
  };
  auto level = [&](const char* key, bool high, bool defaultHigh) {
    if (high != defaultHigh) t += std::string(key) + " = " + (high ? "high" : "low") + "\n";
  };
  auto number = [&](const char* key, double v, double defaultValue) {
    if (v != defaultValue) t += std::string(key) + " = " + numberText(v) + "\n";
  };
  lineKey("index_input", s.indexInput);
  level("index_active", s.indexActiveHigh, d.indexActiveHigh);
  number("index_tolerance_degrees", s.indexToleranceDegrees, d.indexToleranceDegrees);
  number("index_width_degrees", s.indexWidthDegrees, d.indexWidthDegrees);
  lineKey("trigger_input", s.triggerInput);
  level("trigger_active", s.triggerActiveHigh, d.triggerActiveHigh);
  lineKey("done_output", s.doneOutput);
  number("done_pulse_seconds", s.donePulseSeconds, d.donePulseSeconds);
  lineKey("clamp_output", s.clampOutput);
  number("clamp_settle_seconds", s.clampSettleSeconds, d.clampSettleSeconds);
  // Put last, as they were read, whatever place they had among the known keys.
  for (const std::string& line : s.unknownLines) t += line + "\n";
  return t;
}

void writeSettings(const std::filesystem::path& configFile, const MachineSettings& s) {
  if (const std::string why = saveSettings(configFile, s); !why.empty()) throw console::RuntimeFailure(why);
}

std::string saveSettings(const std::filesystem::path& configFile, const MachineSettings& s) {
  // The same search as for reading, so a save replaces an existing M.INI instead of putting a
  // second M.ini beside it.
  const std::filesystem::path path = settingsPath(configFile);
  if (s.allDefault()) {
    std::error_code ec;
    std::filesystem::remove(path, ec);  // no stale settings outlive a reset to the defaults
    // Removing a file that does not exist leaves `ec` clear, so saving defaults where no settings
    // file was counts as done.
    return ec ? "cannot remove " + path.string() + ": " + ec.message() : std::string();
  }
  return saveFileAtomically(path, settingsText(s));
}

}  // namespace talverno
