// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// A job record on disk: lavori/START-NAME/job.csv (RFC 4180, a dot for
// decimals, full precision), its drawing as drawing.svg (millimetres, for
// printing at 1:1) and drawing.png, and its printable sheet.
#include <filesystem>
#include <string>
#include <vector>

#include "division/JobLog.hpp"

namespace talverno::platform {

struct JobFile {
  std::string name;  // the folder's name
  JobStart job;
  std::vector<JobPoint> points;
  std::string endedBy;  // "" while the record has no end-of-run line
};

// One CSV field: numbers as they are, texts quoted with doubled quotes.
std::string csvText(const std::string& text);
std::string csvNumber(double value);
// The fields of one CSV line.
std::vector<std::string> csvFields(const std::string& line);

// Reads a job.csv; throws std::runtime_error when it is not one.
JobFile readJobFile(const std::filesystem::path& csv);
// The drawing in millimetres: the object's rim, the reference line, each
// tool circle with its point number.
std::string jobSvg(const JobFile& job);
// The same drawing as a PNG of at most 2000 pixels a side.
void writeJobPng(const JobFile& job, const std::filesystem::path& png);
// A one-page PDF: the parameters, the points with a box to tick, the drawing.
void writeJobSheet(const JobFile& job, const std::filesystem::path& pdf);

}  // namespace talverno::platform
