// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A job record on disk: lavori/START-NAME/job.csv (RFC 4180, a dot for
// decimals, full precision), its drawing as drawing.svg (millimetres, for
// printing at 1:1) and drawing.png, and its printable sheet.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "division/JobLog.hpp"

namespace talverno::jobs {

struct JobFile {
  std::string name;  // the folder's name
  JobStart job;
  std::vector<JobPoint> points;
  std::string endedBy;      // "" while the record has no end-of-run line
  bool incomplete = false;  // its end says rows were lost to a full disk
  // A move begun after the last point and never ended: its target point
  // (0 for none) and its steps.
  int moveToPoint = 0;
  long moveSteps = 0;
  std::string lastTime;  // the time of the last row recorded, "" for none
  // The reference sensor found steps lost after this point (0 for never).
  // The sensor's edge was seen that many steps from where it was expected
  // (none: not seen); the points after the first `trustedRows` are not to
  // be trusted.
  int lostStepsAfter = 0;
  std::optional<long> lostStepsSeen;
  std::size_t trustedRows = 0;
  // The first `provedRows` points were proved by a check of the reference
  // sensor; `proofRecorded` is false for a record that does not say (an
  // older one, or one whose sensor checked nothing).
  bool proofRecorded = false;
  std::size_t provedRows = 0;
};

// A job.csv is a few bytes a point: more than this is no record of ours.
inline constexpr std::size_t kMostJobFileBytes = 64u << 20;

// One CSV field: numbers as they are, texts quoted with doubled quotes.
std::string csvText(const std::string& text);
// Numbers as the shortest text that reads back to the same value: of a
// double, or (csvSingle) of a single-precision value, so 34.64102, not
// 34.641017913818359.
std::string csvNumber(double value);
std::string csvSingle(float value);
// The points a record trusts, counted from its first: all but those after
// lost steps, and where the record says which points its sensor proved,
// only those.
std::size_t trustedPoints(const JobFile& f);
// The numbers of the points the record's sensor proved, as ranges
// ("1-5, 12-24"); "" for none.
std::string provedRanges(const JobFile& f);
// A count for people to read (divisions, steps): a whole value in full
// digits (2000000, never 2e+06), any other as csvSingle.
std::string countText(float value);
// The fields of one CSV line.
std::vector<std::string> csvFields(const std::string& line);

// Reads a job.csv as configurations are read: a regular file only, opened
// without blocking or following a link, at most kMostJobFileBytes, every
// value checked. Throws std::runtime_error when it is not a record.
JobFile readJobFile(const std::filesystem::path& csv);
// The same, from the file's bytes; `name` is the job folder's name.
JobFile parseJobFile(const std::string& name, const std::string& bytes);
// Whether every point of the record is there: an automatic run ended after
// all its divisions.
bool jobComplete(const JobFile& job);
// The points made, each counted once, and the rows of points made again.
std::size_t pointsMade(const JobFile& job);
std::size_t revisits(const JobFile& job);

// The drawing in millimetres: the object's rim, the reference line, each
// tool circle with its point number.
std::string jobSvg(const JobFile& job);
// The same drawing as a PNG of at most 2000 pixels a side.
void writeJobPng(const JobFile& job, const std::filesystem::path& png);
// A PDF in the screens' Italian: the parameters, the drawing and the points
// with a box to tick each, continued on as many pages as the points need.
void writeJobSheet(const JobFile& job, const std::filesystem::path& pdf);

}  // namespace talverno::jobs
