// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The record of the division runs, kept outside the screens: a run tells it
// when it starts, each point as it is reached, and when it ends.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace talverno {

struct JobStart {
  std::string configFile;  // as in the record, with ".tav"
  float motorSteps = 0;    // full steps per motor turn, as stored
  std::string stepMode;
  float timingSeconds = 0;
  double ratio = 0;
  std::int32_t stepsPerTurn = 0;
  float objectDiameter = 0, toolDiameter = 0, centreDistance = 0;  // mm
  float divisionCount = 0;                                         // 0 for a manual run
  bool clockwise = true;  // the automatic run's sense; a manual run moves both ways
  bool automatic = true;
  std::string program;  // a program's increments as typed (CP437); "" for equal divisions
  // What the run's accuracy rests on: the lash taken up (steps, 0 for
  // none), the approach sense, and the reference sensor (its line, "" for
  // none; its tolerance; whether the reference was found, so that every
  // pass is checked). `recorded` is false for a record older than these.
  bool recorded = true;
  long lashSteps = 0;
  bool approachClockwise = false;
  std::string sensor;
  long sensorToleranceSteps = 0;
  bool sensorChecked = false;
  bool sensorAtStopsOnly = false;   // a firmware's board: the stops checked, not the passes
  bool sensorSearchFailed = false;  // not checked: the search for the reference failed
};

struct JobPoint {
  int number = 0;
  double x = 0, y = 0;           // mm from the object's centre
  double angle = 0;              // degrees at the centre
  long steps = 0;                // motor steps from the run's reference
  bool singlePrecision = false;  // x, y and angle were computed in single precision
  // The workpiece's error against the exact angle: degrees, and mm along the
  // division circle; none for a manual run's positions chosen by eye.
  bool hasError = false;
  double errorDegrees = 0, errorMm = 0;
  bool revisit = false;  // reached again with B or G, not in the run's order
};

class JobLog {
 public:
  virtual ~JobLog() = default;
  virtual void start(const JobStart& job) = 0;
  // Written to the disk before it returns: the next move starts after it.
  virtual void point(const JobPoint& point) = 0;
  // A move towards point `pointNumber` of `steps` steps is about to start
  // (negative: back, against the run's sense): on the disk before the
  // first step, so that a cut during it is known.
  virtual void moveStarted(int pointNumber, long steps) = 0;
  // The move towards point `pointNumber` was stopped by the stop key: the
  // workpiece stands `steps` steps from the run's reference, in the run's
  // sense; the point was not reached.
  virtual void moveStopped(int pointNumber, long steps) = 0;
  // The reference sensor found the workpiece off its place after point
  // `pointNumber`: its edge seen `seenSteps` steps from where it was
  // expected, or not seen where it had to be (none). The first
  // `trustedRows` points recorded were proved by a later check; the rest
  // are not to be trusted.
  virtual void lostSteps(int pointNumber, std::optional<long> seenSteps, std::size_t trustedRows) = 0;
  // The first `rows` points recorded are proved by a check of the reference
  // sensor (written as the run goes, whenever the count grows, so that a
  // cut record says the same).
  virtual void proved(std::size_t rows) = 0;
  // `how` says how the run ended ("F2", "Esc", "P", ...).
  virtual void end(const std::string& how) = 0;
  // The first failure to write the record (in the system's words), "" while none.
  virtual const std::string& failure() const = 0;
};

}  // namespace talverno
