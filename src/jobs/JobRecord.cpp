// SPDX-License-Identifier: GPL-2.0-or-later
#include "jobs/JobRecord.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <ostream>
#include <vector>

#include "config/AtomicFile.hpp"
#include "console/Cp437.hpp"
#include "console/ExitStatus.hpp"

namespace talverno::jobs {
namespace {

namespace fs = std::filesystem;

// Local time, as "2026-12-22_143501" for a folder or ISO 8601 with milliseconds.
std::string localTime(std::chrono::system_clock::time_point when, bool forFolder) {
  const std::time_t t = std::chrono::system_clock::to_time_t(when);
  std::tm tm{};
  localtime_r(&t, &tm);
  char buffer[40];
  std::strftime(buffer, sizeof buffer, forFolder ? "%Y-%m-%d_%H%M%S" : "%Y-%m-%dT%H:%M:%S", &tm);
  if (forFolder) return buffer;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(when.time_since_epoch()).count() % 1000;
  char withMs[48];
  std::snprintf(withMs, sizeof withMs, "%s.%03d", buffer, static_cast<int>(ms));
  return withMs;
}
std::string localTime(bool forFolder) { return localTime(std::chrono::system_clock::now(), forFolder); }

std::string header(const std::string& name, const JobStart& j) {
  auto row = [](const std::string& key, const std::string& value) { return csvText(key) + "," + value + "\r\n"; };
  std::string h = row("TALVERNO job", csvText(name));
  h += row("configuration file", csvText(j.configFile));
  h += row("motor steps", csvSingle(j.motorSteps));
  h += row("step mode", csvText(j.stepMode));
  h += row("timing seconds", csvSingle(j.timingSeconds));
  h += row("ratio", csvNumber(j.ratio));
  h += row("steps per turn", csvNumber(j.stepsPerTurn));
  h += row("object diameter mm", csvSingle(j.objectDiameter));
  h += row("tool diameter mm", csvSingle(j.toolDiameter));
  h += row("distance mm", csvSingle(j.centreDistance));
  if (j.automatic) h += row("divisions", csvSingle(j.divisionCount));
  if (!j.program.empty()) h += row("program", csvText(console::utf8FromCp437(j.program)));
  // The manual run's moves go either way, as the arrows make them.
  h += row("sense", csvText(!j.automatic ? "arrows" : j.clockwise ? "clockwise" : "counter-clockwise"));
  h += row("mode", csvText(j.automatic ? "automatic" : "manual"));
  h += row("backlash steps", csvNumber(static_cast<double>(j.lashSteps)));
  h += row("approach", csvText(j.approachClockwise ? "cw" : "ccw"));
  if (!j.sensor.empty()) {
    h += row("reference sensor", csvText(j.sensor));
    h += row("sensor tolerance steps", csvNumber(static_cast<double>(j.sensorToleranceSteps)));
    h += row("sensor check", csvText(j.sensorChecked        ? (j.sensorAtStopsOnly ? "every stop" : "every pass")
                                     : j.sensorSearchFailed ? "search failed"
                                                            : "none"));
  }
  h += "\r\n" + csvText("point") + "," + csvText("x mm") + "," + csvText("y mm") + "," + csvText("angle deg") + "," +
       csvText("steps") + "," + csvText("time") + "," + csvText("error deg") + "," + csvText("error mm") + "\r\n";
  return h;
}

// A real folder inside lavori/, never a link out of it.
bool realFolder(const fs::path& p) {
  std::error_code ec;
  return fs::symlink_status(p, ec).type() == fs::file_type::directory;
}

// The real folders inside lavori/ (the directory's own entry types, read
// with it: no call a folder); `withRecord` keeps only those with a job.csv.
std::vector<fs::path> jobFolders(const fs::path& lavori, bool withRecord = true) {
  std::vector<fs::path> folders;
  if (!realFolder(lavori)) return folders;
  std::error_code ec;
  for (fs::directory_iterator it(lavori, ec), end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    if (it->symlink_status(typeError).type() != fs::file_type::directory) continue;
    if (withRecord && fs::symlink_status(it->path() / "job.csv", typeError).type() == fs::file_type::not_found)
      continue;
    folders.push_back(it->path());
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

// Writes all of `text` at the end of the open record, or nothing: a short
// write (a full disk) is cut back to where the row began; `sync`: on the
// disk before it returns. Returns the error.
int appendWhole(int fd, const std::string& text, bool sync = true) {
  const off_t before = lseek(fd, 0, SEEK_END);
  if (before < 0) return errno;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int err = n < 0 ? errno : ENOSPC;
      if (ftruncate(fd, before) != 0) return errno;
      return err;
    }
    done += static_cast<std::size_t>(n);
  }
  // On the disk before the next move: after a power cut the last row is the
  // last thing done.
  if (!sync) return 0;
  return fdatasync(fd) == 0 ? 0 : errno;
}

// The record's drawings, each written whole under its final name.
void writeDrawings(const fs::path& folder, const JobFile& f) {
  writeFileAtomically(folder / "drawing.svg", jobSvg(f));
  writeJobPng(f, folder / "drawing.png");
}

// The time of a record's last row, for the end line of a record that was cut.
std::string lastRecordedTime(const JobFile& f, const fs::path& csv) {
  if (!f.lastTime.empty()) return f.lastTime;
  std::error_code ec;
  const auto written = fs::last_write_time(csv, ec);
  if (ec) return localTime(false);
  return localTime(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(std::chrono::file_clock::to_sys(written)),
      false);
}

}  // namespace

JobRecord::JobRecord(fs::path workDirectory) : lavori_(std::move(workDirectory) / "lavori") {}

JobRecord::~JobRecord() {
  if (fd_ >= 0) end("exit");
}

void JobRecord::fail(const std::string& what, int err) {
  if (warning_.empty())
    warning_ = "talverno: " + what + ": " + std::strerror(err) + ". The runs went on without their job record.";
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

bool JobRecord::reserve(std::size_t more) {
  if (!canReserve_ || size_ + more + kEndRoomBytes <= reserved_) return true;
  const std::size_t want = size_ + more + kEndRoomBytes + kReserveStepBytes;
  if (fallocate(fd_, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(want)) != 0) {
    if (errno != ENOSPC) canReserve_ = false;  // a file system that cannot: written as it comes
    return errno != ENOSPC;
  }
  reserved_ = want;
  return true;
}

void JobRecord::append(const std::string& text, bool sync) {
  if (fd_ < 0 || full_) return;
  if (!reserve(text.size())) {
    // The disk is full: no more rows, whole ones kept, room left for the end.
    full_ = true;
    if (warning_.empty())
      warning_ = "talverno: cannot write the job record in " + folder_.string() + ": " + std::strerror(ENOSPC) +
                 ". The runs went on without their job record.";
    return;
  }
  if (const int err = appendWhole(fd_, text, sync))
    return fail("cannot write the job record in " + folder_.string(), err);
  size_ += text.size();
}

void JobRecord::start(const JobStart& job) {
  if (fd_ >= 0) end("a new job");
  std::string base = job.configFile;  // CP437, as typed: the folder's name is UTF-8
  if (base.size() > 4 &&
      (base.compare(base.size() - 4, 4, ".tav") == 0 || base.compare(base.size() - 4, 4, ".TAV") == 0))
    base.resize(base.size() - 4);
  base = console::utf8FromCp437(base);
  for (char& c : base)
    if (c == '/' || static_cast<unsigned char>(c) < 32) c = '_';
  std::string name = localTime(true) + "-" + base;
  std::error_code ec;
  fs::create_directories(lavori_, ec);
  if (ec) return fail("cannot make the folder of the job records " + lavori_.string(), ec.value());
  if (!realFolder(lavori_)) return fail("the folder of the job records " + lavori_.string() + " is a link", ELOOP);
  for (int n = 2; fs::exists(lavori_ / name, ec); ++n) name = localTime(true) + "-" + base + "-" + std::to_string(n);
  folder_ = lavori_ / name;
  if (!fs::create_directory(folder_, ec)) return fail("cannot make the job record " + folder_.string(), ec.value());
  fd_ = ::open((folder_ / "job.csv").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (fd_ < 0) return fail("cannot make the job record " + (folder_ / "job.csv").string(), errno);
  size_ = reserved_ = 0;
  canReserve_ = true;
  full_ = false;
  current_ = JobFile{};
  current_.name = name;
  current_.job = job;
  append(header(name, job));
}

void JobRecord::point(const JobPoint& p) {
  if (fd_ < 0) return;
  current_.points.push_back(p);
  // The automatic run's values are single precision, the manual run's double.
  auto number = [&](double v) { return p.singlePrecision ? csvSingle(static_cast<float>(v)) : csvNumber(v); };
  // A coordinate on an axis is 0, not the rounding left of a cosine
  // (1.98e-11 mm): coordinates to the nanometre.
  auto coordinate = [&](double mm) { return number(std::fabs(mm) < 5e-7 ? 0.0 : mm); };
  append(csvNumber(p.number) + "," + coordinate(p.x) + "," + coordinate(p.y) + "," + number(p.angle) + "," +
             csvNumber(static_cast<double>(p.steps)) + "," + csvText(localTime(false)) + "," +
             (p.hasError ? csvNumber(p.errorDegrees) + "," + csvNumber(p.errorMm) : std::string(",")) +
             (p.revisit ? "," + csvText("revisit") : std::string()) + "\r\n",
         // The automatic run's next row, its move's, is synced before the
         // move's first step and takes this one with it: one sync an index.
         // The manual run's moves write no row: each point is synced.
         !current_.job.automatic);
}

void JobRecord::lostSteps(int pointNumber, std::optional<long> seenSteps, std::size_t trustedRows) {
  current_.lostStepsAfter = pointNumber;
  current_.lostStepsSeen = seenSteps;
  current_.trustedRows = std::min(trustedRows, current_.points.size());
  append(csvText("lost steps") + "," + csvNumber(pointNumber) + "," +
         (seenSteps ? csvNumber(static_cast<double>(*seenSteps)) : std::string()) + "," + csvText(localTime(false)) +
         "," + csvNumber(static_cast<double>(current_.trustedRows)) + "\r\n");
}

void JobRecord::proved(std::size_t rows) {
  if (fd_ < 0 || !current_.job.automatic || !current_.job.sensorChecked) return;
  rows = std::min(rows, current_.points.size());
  if (current_.proofRecorded && rows <= current_.provedRows) return;
  current_.proofRecorded = true;
  current_.provedRows = rows;
  append(csvText("proved") + "," + csvNumber(static_cast<double>(rows)) + "," + csvText(localTime(false)) + "\r\n");
}

void JobRecord::moveStarted(int pointNumber, long steps) {
  append(csvText("move") + "," + csvNumber(pointNumber) + "," + csvNumber(static_cast<double>(steps)) + "," +
         csvText(localTime(false)) + "\r\n");
}

void JobRecord::moveStopped(int pointNumber, long steps) {
  append(csvText("stop") + "," + csvNumber(pointNumber) + "," + csvNumber(static_cast<double>(steps)) + "," +
         csvText(localTime(false)) + "\r\n");
}

void JobRecord::end(const std::string& how) {
  if (fd_ < 0) return;
  // Into the room kept for it, however full the disk: after rows the disk
  // refused, the next start says the record is incomplete, not cut.
  const std::string line = csvText("end") + "," + csvText(localTime(false)) + "," + csvText(how) +
                           (full_ ? "," + csvText("incomplete") : std::string()) + "\r\n";
  if (const int err = appendWhole(fd_, line)) fail("cannot end the job record in " + folder_.string(), err);
  current_.incomplete = full_;
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  current_.endedBy = how;
  try {
    writeDrawings(folder_, current_);
  } catch (const std::exception& e) {
    if (warning_.empty()) warning_ = std::string("talverno: ") + e.what();
  }
}

// Whether a record's last line is its end: a few hundred bytes read from
// its tail, so that a start costs the same with five records or five
// thousand. Anything else (a cut record, one that cannot be read as ours)
// is read whole.
bool endsWithItsEnd(const fs::path& csv) {
  const int fd = ::open(csv.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  std::string tail(256, '\0');
  ssize_t got = -1;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t from = std::max<off_t>(0, st.st_size - static_cast<off_t>(tail.size()));
    got = pread(fd, tail.data(), tail.size(), from);
  }
  close(fd);
  if (got <= 0) return false;
  tail.resize(static_cast<std::size_t>(got));
  if (tail.size() < 2 || tail.compare(tail.size() - 2, 2, "\r\n") != 0) return false;  // a last row cut mid-write
  const std::size_t start = tail.rfind('\n', tail.size() - 3);
  if (start == std::string::npos) return false;
  return tail.compare(start + 1, 6, "\"end\",") == 0;
}

void reportCutJobs(const fs::path& workDirectory, std::ostream& err) {
  // A folder without a record fails the tail's open, and is read no further.
  for (const fs::path& folder : jobFolders(workDirectory / "lavori", false)) {
    const fs::path csv = folder / "job.csv";
    if (endsWithItsEnd(csv)) continue;
    std::error_code missing;
    if (fs::symlink_status(csv, missing).type() == fs::file_type::not_found) continue;
    JobFile f;
    try {
      f = readJobFile(csv);
    } catch (const std::exception&) {
      continue;  // not a record of ours: --jobs shows it as unreadable
    }
    if (!f.endedBy.empty()) continue;
    err << "talverno: the job " << f.name << " was cut ";
    if (f.moveToPoint > 0)
      err << "during the move to point " << f.moveToPoint << " (" << std::labs(f.moveSteps) << " steps "
          << (f.moveSteps < 0 ? "back against the run's sense" : "on in the run's sense") << "), ";
    if (f.points.empty())
      err << "before its first point";
    else
      err << "after point " << f.points.back().number << ", " << f.points.back().steps << " steps from the reference";
    // Marked as cut, so that it is said once; the time is that of its last row.
    const int fd = ::open(csv.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    int failure = 0;
    if (fd < 0)
      failure = errno;
    else if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
      failure = EINVAL;
    else
      failure =
          appendWhole(fd, csvText("end") + "," + csvText(lastRecordedTime(f, csv)) + "," + csvText("cut") + "\r\n");
    if (fd >= 0) close(fd);
    if (failure) {
      err << "; its record cannot be marked as cut (" << std::strerror(failure) << "), so this is said again at the "
          << "next start.\n";
      continue;
    }
    err << ".\n";
    // A cut run never drew its drawings: they are drawn from its rows.
    f.endedBy = "cut";
    try {
      writeDrawings(folder, f);
    } catch (const std::exception& e) {
      err << "talverno: the drawings of the job " << f.name << " cannot be written: " << e.what() << ".\n";
    }
  }
}

int listJobs(const fs::path& workDirectory, std::ostream& out, std::ostream& err) {
  const auto folders = jobFolders(workDirectory / "lavori");
  if (folders.empty()) {
    err << "talverno: no job recorded in " << (workDirectory / "lavori").string() << ".\n";
    return exitCode(ExitStatus::Done);
  }
  out << "job                                configuration  divisions  points  state\n";
  for (const fs::path& folder : folders) {
    try {
      const JobFile f = readJobFile(folder / "job.csv");
      const std::string state = f.endedBy.empty()    ? "open"
                                : f.incomplete       ? "record incomplete (disk full), ended (" + f.endedBy + ")"
                                : f.endedBy == "cut" ? "cut short"
                                : jobComplete(f)     ? "complete"
                                : f.job.automatic    ? "stopped (" + f.endedBy + ")"
                                                     : "ended (" + f.endedBy + ")";
      // What the points' errors are errors of.
      const std::string lash = !f.job.recorded || !f.job.automatic ? ""
                               : f.job.lashSteps == 0
                                   ? ", lash not taken up"
                                   : ", lash of " + std::to_string(f.job.lashSteps) + " steps taken up";
      const std::string again = revisits(f) == 0 ? "" : ", " + std::to_string(revisits(f)) + " made again";
      // Which points the sensor proved, where the record says and not all were.
      const std::string proved =
          !f.proofRecorded || f.lostStepsAfter != 0 || f.provedRows >= f.points.size() ? ""
          : f.provedRows == 0 ? ", no point checked by the sensor"
                              : ", checked by the sensor: " + provedRanges(f);
      char line[256];
      // The columns in their widths, the state after them at any length.
      std::snprintf(line, sizeof line, "%-34s %-14s %9s %7zu  ", f.name.c_str(), f.job.configFile.c_str(),
                    f.job.automatic ? countText(f.job.divisionCount).c_str() : "manual", pointsMade(f));
      out << line << state << lash << again << proved << "\n";
    } catch (const std::exception& e) {
      out << folder.filename().string() << "  (unreadable: " << e.what() << ")\n";
    }
  }
  return exitCode(ExitStatus::Done);
}

int writeSheet(const fs::path& workDirectory, const std::string& job, std::ostream& out, std::ostream& err) {
  // A job's name, as --jobs lists it: one folder of lavori/, never a path
  // out of it nor a link.
  const fs::path folder = workDirectory / "lavori" / job;
  if (job.empty() || job == "." || job == ".." || job.find('/') != std::string::npos ||
      !realFolder(workDirectory / "lavori") || !realFolder(folder)) {
    err << "talverno: no job " << job << " in " << (workDirectory / "lavori").string()
        << ": name one of those 'talverno --jobs' lists.\n";
    return exitCode(ExitStatus::Usage);
  }
  try {
    const JobFile f = readJobFile(folder / "job.csv");
    writeJobSheet(f, folder / "sheet.pdf");
    out << (folder / "sheet.pdf").string() << "\n";
    return exitCode(ExitStatus::Done);
  } catch (const std::exception& e) {
    err << "talverno: no sheet for the job " << job << ": " << e.what() << ". 'talverno --jobs' lists the jobs.\n";
    return exitCode(ExitStatus::Usage);
  }
}

}  // namespace talverno::jobs
