// SPDX-License-Identifier: GPL-2.0-or-later
// Reading job records back: at every start (to find cut runs), for --jobs
// and for the sheet. The files are outside input: nothing in them may hang,
// overflow or make the reader read without bound.

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "config/BoundedFile.hpp"
#include "console/Cp437.hpp"
#include "jobs/JobFiles.hpp"

namespace talverno::jobs {
namespace {

// A whole number or a decimal that reads completely and is finite.
double checkedNumber(const std::string& text, const char* what) {
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it, so an old ERANGE would refuse a good
  // number.
  errno = 0;
  const double v = std::strtod(begin, &end);
  // Empty text leaves end at begin, "12x" leaves it on the x, and "nan" or "inf" parse but are not
  // finite. The message quotes at most 40 characters, so a huge field cannot flood it.
  if (end == begin || *end != '\0' || !std::isfinite(v) || errno == ERANGE)
    throw std::runtime_error(std::string("a malformed ") + what + " \"" + text.substr(0, 40) + "\"");
  return v;
}

// A number that must fit an integer type and be whole.
template <typename T>
T checkedWhole(const std::string& text, const char* what) {
  const double v = checkedNumber(text, what);
  // Goes through double, so "400.0" and "4e2" are both taken as 400, while "400.5" is refused.
  if (v != std::floor(v) || v < static_cast<double>(std::numeric_limits<T>::min()) ||
      v > static_cast<double>(std::numeric_limits<T>::max()))
    throw std::runtime_error(std::string("a ") + what + " out of range \"" + text.substr(0, 40) + "\"");
  return static_cast<T>(v);
}

// The range is checked before narrowing, because converting a double beyond float's range is
// undefined.
float checkedSingle(const std::string& text, const char* what) {
  const double v = checkedNumber(text, what);
  if (std::fabs(v) > std::numeric_limits<float>::max())
    throw std::runtime_error(std::string("a ") + what + " out of range \"" + text.substr(0, 40) + "\"");
  return static_cast<float>(v);
}

}  // namespace

// Splits one line that has already lost its newline, so a quoted field cannot span lines. The
// result has at least one field, which lets callers read the first without a check. Commas and
// carriage returns inside quotes are kept: "a ""b"", c",2 gives the fields a "b", c and 2.
std::vector<std::string> csvFields(const std::string& line) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // A doubled quote stands for one quote; the extra ++i skips its second half, which would
      // otherwise close the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"')
        fields.back() += line[++i];
      else if (c == '"')
        quoted = false;
      else
        fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else if (c != '\r') {
      fields.back() += c;
    }
  }
  return fields;
}

JobFile parseJobFile(const std::string& name, const std::string& bytes) {
  JobFile f;
  f.name = name;
  bool table = false;
  bool backlashNamed = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t eol = bytes.find('\n', at);
    const bool whole = eol != std::string::npos;  // a last line without its end was cut mid-write
    if (!whole) eol = bytes.size();
    const std::string line = bytes.substr(at, eol - at);
    at = eol + 1;
    const std::vector<std::string> v = csvFields(line);
    if (v.size() == 1 && v[0].empty()) continue;
    const std::string& key = v[0];
    const std::string value = v.size() > 1 ? v[1] : "";
    if (key == "point") {
      table = true;
      continue;
    }
    if (key == "end") {
      f.endedBy = v.size() > 2 ? v[2] : "end";
      f.incomplete = v.size() > 3 && v[3] == "incomplete";
      f.moveToPoint = 0;  // written after the last move ended
      f.moveSteps = 0;
      continue;
    }
    if (table) {
      if (!whole) continue;
      if (key == "proved") {
        if (v.size() < 2) continue;
        f.proofRecorded = true;
        f.provedRows = std::min(checkedWhole<std::size_t>(v[1], "point count"), f.points.size());
        continue;
      }
      if (key == "lost steps") {
        if (v.size() < 4) continue;
        f.lostStepsAfter = checkedWhole<int>(v[1], "point number");
        if (!v[2].empty()) f.lostStepsSeen = checkedWhole<long>(v[2], "step count");
        f.lastTime = v[3];
        // Older records name no trusted points: none then.
        f.trustedRows = v.size() > 4 ? std::min(checkedWhole<std::size_t>(v[4], "point count"), f.points.size()) : 0;
        continue;
      }
      if (key == "stop") {
        if (v.size() < 4) continue;
        f.moveToPoint = 0;  // the move ended, short of its point
        f.moveSteps = 0;
        f.lastTime = v[3];
        continue;
      }
      if (key == "move") {
        if (v.size() < 4) continue;
        f.moveToPoint = checkedWhole<int>(v[1], "point number");
        f.moveSteps = checkedWhole<long>(v[2], "step count");
        f.lastTime = v[3];
        continue;
      }
      if (v.size() < 6) continue;  // a row cut by a crash
      JobPoint p{checkedWhole<int>(v[0], "point number"), checkedNumber(v[1], "x"), checkedNumber(v[2], "y"),
                 checkedNumber(v[3], "angle"), checkedWhole<long>(v[4], "step count")};
      if (v.size() >= 8 && !v[6].empty()) {
        p.hasError = true;
        p.errorDegrees = checkedNumber(v[6], "error");
        p.errorMm = checkedNumber(v[7], "error");
      }
      p.revisit = v.size() >= 9 && v[8] == "revisit";
      f.points.push_back(p);
      f.moveToPoint = 0;  // the move it ended
      f.moveSteps = 0;
      f.lastTime = v[5];
      continue;
    }
    if (key == "configuration file")
      f.job.configFile = value;
    else if (key == "motor steps")
      f.job.motorSteps = checkedSingle(value, "motor step count");
    else if (key == "step mode")
      f.job.stepMode = value;
    else if (key == "timing seconds")
      f.job.timingSeconds = checkedSingle(value, "timing");
    else if (key == "ratio")
      f.job.ratio = checkedNumber(value, "ratio");
    else if (key == "steps per turn")
      f.job.stepsPerTurn = checkedWhole<std::int32_t>(value, "step count");
    else if (key == "object diameter mm")
      f.job.objectDiameter = checkedSingle(value, "diameter");
    else if (key == "tool diameter mm")
      f.job.toolDiameter = checkedSingle(value, "diameter");
    else if (key == "distance mm")
      f.job.centreDistance = checkedSingle(value, "distance");
    else if (key == "divisions")
      f.job.divisionCount = checkedSingle(value, "division count");
    else if (key == "program")
      f.job.program = console::cp437(value);
    else if (key == "sense")
      f.job.clockwise = value == "clockwise";
    else if (key == "mode")
      f.job.automatic = value == "automatic";
    else if (key == "backlash steps") {
      f.job.lashSteps = checkedWhole<long>(value, "step count");
      backlashNamed = true;
    } else if (key == "approach")
      f.job.approachClockwise = value == "cw";
    else if (key == "reference sensor")
      f.job.sensor = value;
    else if (key == "sensor tolerance steps")
      f.job.sensorToleranceSteps = checkedWhole<long>(value, "step count");
    else if (key == "sensor check") {
      f.job.sensorChecked = value == "every pass" || value == "every stop";
      f.job.sensorAtStopsOnly = value == "every stop";
      f.job.sensorSearchFailed = value == "search failed";
    }
  }
  // A disk that was full from the start holds only the end row, marked
  // incomplete, in the room the record kept for it: a record still.
  if (!table && !(f.incomplete && !f.endedBy.empty())) throw std::runtime_error(name + "/job.csv is not a job record");
  f.job.recorded = backlashNamed;
  return f;
}

// The record is named after the folder that holds it: 0007/job.csv gets the name 0007.
JobFile readJobFile(const std::filesystem::path& csv) {
  return parseJobFile(csv.parent_path().filename().string(),
                      *readBoundedFile(csv, kMostJobFileBytes, "a job record", FileLinks::Refuse));
}

std::size_t revisits(const JobFile& f) {
  return static_cast<std::size_t>(
      std::count_if(f.points.begin(), f.points.end(), [](const JobPoint& p) { return p.revisit; }));
}

// Revisits are counted among the same points, so the subtraction cannot go below zero: 12 rows
// with 2 revisits make 10.
std::size_t pointsMade(const JobFile& f) { return f.points.size() - revisits(f); }

// Only an automatic run with an end other than "cut" can be complete. The division count is
// rounded down, so 7.5 divisions need 7 points.
bool jobComplete(const JobFile& f) {
  // Points made again do not count towards the run's points.
  // A run the reference sensor stopped is not complete, whatever its points.
  return f.job.automatic && !f.endedBy.empty() && f.endedBy != "cut" && f.lostStepsAfter == 0 &&
         static_cast<double>(pointsMade(f)) >= std::floor(static_cast<double>(f.job.divisionCount));
}

}  // namespace talverno::jobs
