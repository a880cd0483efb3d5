// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Machine settings the nine-line configuration file has no place for, kept
// in NAME.ini beside NAME.tav: UTF-8 "key = value" lines, '#' comments.
#include <filesystem>
#include <string>
#include <vector>

namespace talverno {

// The side from which positioning and manual moves finish.
enum class ApproachSide { CounterClockwise, Clockwise };

struct MachineSettings {
  double backlashDegrees = 0;  // workpiece degrees the table lags after a reversal; 0 = no take-up
  ApproachSide approach = ApproachSide::CounterClockwise;
  double rampStartSeconds = 0;  // the delay of a move's first and last step; 0 = no ramp
  long rampSteps = 0;           // steps from that delay to the configured one
  // The board's other lines ("" for none): a reference sensor, an input
  // that indexes like the space bar, a done pulse back, a clamp.
  std::string indexInput;
  bool indexActiveHigh = true;
  double indexToleranceDegrees = 0;  // 0: two steps
  double indexWidthDegrees = 0;      // the sensor's width as the reference search measured it; 0: not yet
  std::string triggerInput;
  bool triggerActiveHigh = true;
  std::string doneOutput;
  double donePulseSeconds = 0.5;
  std::string clampOutput;
  double clampSettleSeconds = 0.5;
  // Lines of keys this program does not know, kept as they stand on a re-save.
  std::vector<std::string> unknownLines;

  bool allDefault() const {
    const MachineSettings d{};
    return backlashDegrees == 0 && approach == ApproachSide::CounterClockwise && rampStartSeconds == 0 &&
           rampSteps == 0 && unknownLines.empty() && indexInput.empty() && indexActiveHigh &&
           indexToleranceDegrees == 0 && indexWidthDegrees == 0 && triggerInput.empty() && triggerActiveHigh &&
           doneOutput.empty() && donePulseSeconds == d.donePulseSeconds && clampOutput.empty() &&
           clampSettleSeconds == d.clampSettleSeconds;
  }
  bool rampOn() const { return rampStartSeconds > 0 && rampSteps > 0; }
};

// What reading a settings file found besides the settings.
struct SettingsNotes {
  std::vector<std::string> refused;  // "FILE, riga N: KEY ..." for each bad value (its default kept), in Italian
  std::vector<std::string> unknownKeys;
};

// The settings file beside a configuration: NAME.ini for NAME.tav.
std::filesystem::path settingsPath(const std::filesystem::path& configFile);

// The settings as they stand in `text` (a missing file is all defaults).
MachineSettings parseSettings(const std::string& text, const std::string& fileName, SettingsNotes& notes);
// Reads the file beside `configFile`; a missing file gives the defaults, and
// so does one that cannot be read (a folder, a link, too large), said in
// `notes` with the file and why.
MachineSettings readSettings(const std::filesystem::path& configFile, SettingsNotes& notes);
// The file's text for the settings.
std::string settingsText(const MachineSettings& settings);
// Writes the file beside `configFile` atomically when a setting differs
// from its default, and removes a stale one when none does.
void writeSettings(const std::filesystem::path& configFile, const MachineSettings& settings);
// The same, saying why it could not ("" when done), for a screen that keeps
// the value in hand.
std::string saveSettings(const std::filesystem::path& configFile, const MachineSettings& settings);

}  // namespace talverno
