// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The one machine configuration of the run: motor and reducer.
#include <cstdint>
#include <string>

#include "console/Translate.hpp"

namespace talverno {

// Seconds per step: the calibration's shortest delay, the least any motor
// move is given, and the delay a calibration starts from.
inline constexpr float kShortestTimingSeconds = 1.0f / 512;
inline constexpr float kCalibrationStartSeconds = 1.0f / 32;

// Full or half step: the one fact the file's label ("passo intero",
// "mezzo passo") and the port's half-step line are derived from.
enum class StepMode { Full, Half };
inline const char* stepModeLabel(StepMode mode) {
  return mode == StepMode::Half ? console::N_("mezzo passo") : console::N_("passo intero");
}

struct MachineConfig {
  std::string fileName;                // CP437, with ".tav" once saved or loaded
  std::string menuChoice;              // "1", "2", "3" or empty: the last configuration menu key
  std::string motorLabel;              // " UNIPOLARE ", " BIPOLARE " or empty
  float stepsPerRev = 0;               // the motor's full steps per turn, as stored (half step doubles it for the run)
  std::int16_t stepModeChoice = 0;     // the calibration screen's choice: 1 full step, 2 half step
  StepMode stepMode = StepMode::Full;  // the configured mode: set by a test revolution or a file
  std::string
      stepModeLabelRead;  // the file's step-mode label as read (CP437); empty once a test revolution set the mode
  std::int16_t directionChoice = 0;  // 1 clockwise, 2 counter-clockwise
  float delaySeconds = 0;            // the delay being tuned on the calibration screen
  float timingSeconds = 0;           // seconds per step of every motor move
  double ratio = 0;                  // motor turns per workpiece turn; 0 = not configured
  std::string ratioKindLabel;        // "riduzione " or "moltiplicazione "

  bool motorConfigured() const { return stepsPerRev >= 8; }
  bool reducerConfigured() const { return ratio != 0; }
  // Whether the timing is one the calibration can set (and the reader takes).
  bool timingUsable() const { return timingSeconds >= kShortestTimingSeconds; }
};

}  // namespace talverno
