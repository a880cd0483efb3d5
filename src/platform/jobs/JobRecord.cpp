// SPDX-License-Identifier: GPL-2.0-or-later
#include "platform/jobs/JobRecord.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <fstream>
#include <ostream>
#include <vector>

#include "console/Cp437.hpp"

namespace talverno::platform {
namespace {

namespace fs = std::filesystem;

// Local time, as "2026-12-22_143501" for a folder or ISO 8601 with milliseconds.
std::string localTime(bool forFolder) {
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, forFolder ? "%Y-%m-%d_%H%M%S" : "%Y-%m-%dT%H:%M:%S", &tm);
  if (forFolder) return buffer;
  // The milliseconds come from the same reading of the clock as the seconds, so the two can't
  // disagree at the turn of a second.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  char withMs[48];
  std::snprintf(withMs, sizeof withMs, "%s.%03d", buffer, static_cast<int>(ms));
  return withMs;
}

// The parameters stand one to a row as name and value; an empty row then separates them from the
// titles of the point table. The order of those titles must match the fields that point() writes.
// The divisions row is left out for a manual job.
std::string header(const std::string& name, const JobStart& j) {
  auto row = [](const std::string& key, const std::string& value) { return csvText(key) + "," + value + "\r\n"; };
  std::string h = row("TALVERNO job", csvText(name));
  h += row("configuration file", csvText(j.configFile));
  h += row("motor steps", csvNumber(j.motorSteps));
  h += row("step mode", csvText(j.stepMode));
  h += row("timing seconds", csvNumber(j.timingSeconds));
  h += row("ratio", csvNumber(j.ratio));
  h += row("steps per turn", csvNumber(j.stepsPerTurn));
  h += row("object diameter mm", csvNumber(j.objectDiameter));
  h += row("tool diameter mm", csvNumber(j.toolDiameter));
  h += row("distance mm", csvNumber(j.centreDistance));
  if (j.automatic) h += row("divisions", csvNumber(j.divisionCount));
  h += row("sense", csvText(j.clockwise ? "clockwise" : "counter-clockwise"));
  h += row("mode", csvText(j.automatic ? "automatic" : "manual"));
  h += "\r\n" + csvText("point") + "," + csvText("x mm") + "," + csvText("y mm") + "," + csvText("angle deg") + "," +
       csvText("steps") + "," + csvText("time") + "\r\n";
  return h;
}

std::vector<fs::path> jobFolders(const fs::path& lavori) {
  std::vector<fs::path> folders;
  std::error_code ec;
  for (fs::directory_iterator it(lavori, ec), end; !ec && it != end; it.increment(ec))
    if (fs::exists(it->path() / "job.csv")) folders.push_back(it->path());
  // The names begin with the start time, from year down to second in fixed widths, so sorting by
  // name puts the oldest job first.
  std::sort(folders.begin(), folders.end());
  return folders;
}

void appendEnd(const fs::path& csv, const std::string& how) {
  // Writes the same three fields as JobRecord::end(), in append mode so that the recorded points
  // stay as they are.
  std::ofstream(csv, std::ios::app | std::ios::binary)
      << csvText("end") << "," << csvText(localTime(false)) << "," << csvText(how) << "\r\n";
}

}  // namespace

// Nothing is made on the disk here; the folders appear with the first start().
JobRecord::JobRecord(fs::path workDirectory) : lavori_(std::move(workDirectory) / "lavori") {}

JobRecord::~JobRecord() {
  // A job still open when the program leaves normally gets its end row here, which tells it from
  // one cut by a crash or a power failure.
  if (fd_ >= 0) end("exit");
}

// Call it straight after the failing call, as the message is built from errno; close() comes later
// because it may change it. The first warning is kept and later ones are dropped. With fd_ at -1,
// append(), point() and end() do nothing until the next start().
void JobRecord::fail(const std::string& what) {
  if (warning_.empty())
    warning_ = "talverno: " + what + ": " + std::strerror(errno) + ". The runs went on without their job record.";
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void JobRecord::append(const std::string& text) {
  if (fd_ < 0) return;
  std::size_t done = 0;
  while (done < text.size()) {
    // write() may take only a part of the text, so the loop goes on from `done`; a signal that
    // interrupts it just means another try.
    const ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("cannot write the job record in " + folder_.string());
    done += static_cast<std::size_t>(n);
  }
  // On the disk before the next move: after a power cut the last row is the
  // last point made.
  if (fsync(fd_) != 0) fail("cannot write the job record in " + folder_.string());
}

void JobRecord::start(const JobStart& job) {
  if (fd_ >= 0) end("a new job");
  std::string base = job.configFile;  // CP437, as typed: the folder's name is UTF-8
  // "ROTA.tav" gives "ROTA", while a name that is nothing but ".tav" is kept so that the base
  // doesn't become empty.
  if (base.size() > 4 && (base.compare(base.size() - 4, 4, ".tav") == 0 || base.compare(base.size() - 4, 4, ".TAV") == 0))
    base.resize(base.size() - 4);
  base = console::utf8FromCp437(base);
  for (char& c : base)
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  std::string name = localTime(true) + "-" + base;
  std::error_code ec;
  fs::create_directories(lavori_, ec);
  // Two jobs of the same configuration started within one second would share a name; the later
  // ones get -2, -3 and so on.
  for (int n = 2; fs::exists(lavori_ / name, ec); ++n) name = localTime(true) + "-" + base + "-" + std::to_string(n);
  folder_ = lavori_ / name;
  if (!fs::create_directory(folder_, ec)) {
    // The filesystem library reports through ec, but fail() reads errno.
    errno = ec.value();
    return fail("cannot make the job record " + folder_.string());
  }
  // O_EXCL makes the open fail if the file is already there, so a record is never written over.
  fd_ = ::open((folder_ / "job.csv").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd_ < 0) return fail("cannot make the job record " + (folder_ / "job.csv").string());
  // current_ mirrors the record in memory, and end() makes the drawings from it without reading
  // the file back.
  current_ = JobFile{};
  current_.name = name;
  current_.job = job;
  append(header(name, job));
}

void JobRecord::point(const JobPoint& p) {
  if (fd_ < 0) return;
  current_.points.push_back(p);
  append(csvNumber(p.number) + "," + csvNumber(p.x) + "," + csvNumber(p.y) + "," + csvNumber(p.angle) + "," +
         csvNumber(static_cast<double>(p.steps)) + "," + csvText(localTime(false)) + "\r\n");
}

void JobRecord::end(const std::string& how) {
  if (fd_ < 0) return;
  append(csvText("end") + "," + csvText(localTime(false)) + "," + csvText(how) + "\r\n");
  // append() may have failed and already closed the file, hence the second test.
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  current_.endedBy = how;
  // The end row is on the disk before the drawings are tried, so a failed drawing leaves the
  // record complete. The error becomes a warning because the destructor also calls end() and must
  // not throw.
  try {
    std::ofstream(folder_ / "drawing.svg", std::ios::binary) << jobSvg(current_);
    writeJobPng(current_, folder_ / "drawing.png");
  } catch (const std::exception& e) {
    if (warning_.empty()) warning_ = std::string("talverno: ") + e.what();
  }
}

// Run it before a job is started in this work directory: an open record has no end row either and
// would be taken for a cut one.
void reportCutJobs(const fs::path& workDirectory, std::ostream& err) {
  for (const fs::path& folder : jobFolders(workDirectory / "lavori")) {
    try {
      const JobFile f = readJobFile(folder / "job.csv");
      if (!f.endedBy.empty()) continue;
      if (f.points.empty())
        err << "talverno: the job " << f.name << " was cut before its first point.\n";
      else
        err << "talverno: the job " << f.name << " was cut after point " << f.points.back().number << ", "
            << f.points.back().steps << " steps from the reference.\n";
      // With this row the job counts as ended, so the next run doesn't report it again, and
      // listJobs() shows it as "cut short".
      appendEnd(folder / "job.csv", "cut");
    } catch (const std::exception&) {
      // Not a record of ours: --jobs shows it as unreadable.
    }
  }
}

// An empty list is not a failure: the note goes to `err` and the result is still 0. A record that
// can't be read takes one line of its own and the listing goes on.
int listJobs(const fs::path& workDirectory, std::ostream& out, std::ostream& err) {
  const auto folders = jobFolders(workDirectory / "lavori");
  if (folders.empty()) {
    err << "talverno: no job recorded in " << (workDirectory / "lavori").string() << ".\n";
    return 0;
  }
  out << "job                                configuration  divisions  points  state\n";
  for (const fs::path& folder : folders) {
    try {
      const JobFile f = readJobFile(folder / "job.csv");
      char line[256];
      std::snprintf(line, sizeof line, "%-34s %-14s %9s %7zu  %s\n", f.name.c_str(), f.job.configFile.c_str(),
                    f.job.automatic ? csvNumber(f.job.divisionCount).c_str() : "manual", f.points.size(),
                    f.endedBy.empty() ? "open" : f.endedBy == "cut" ? "cut short" : "complete");
      out << line;
    } catch (const std::exception& e) {
      out << folder.filename().string() << "  (unreadable: " << e.what() << ")\n";
    }
  }
  return 0;
}

int writeSheet(const fs::path& workDirectory, const std::string& job, std::ostream& out, std::ostream& err) {
  // `job` may be a path to a job's folder or just its name; the path is tried first, then the name
  // under lavori. The sheet is put beside the job.csv it was made from. Returns 0, or 2 when the
  // record can't be read or the sheet can't be written.
  fs::path folder = job;
  if (!fs::exists(folder / "job.csv")) folder = workDirectory / "lavori" / job;
  try {
    const JobFile f = readJobFile(folder / "job.csv");
    writeJobSheet(f, folder / "sheet.pdf");
    out << (folder / "sheet.pdf").string() << "\n";
    return 0;
  } catch (const std::exception& e) {
    err << "talverno: no sheet for the job " << job << ": " << e.what() << ". 'talverno --jobs' lists the jobs.\n";
    return 2;
  }
}

}  // namespace talverno::platform
