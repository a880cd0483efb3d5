// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The job record of every division run in the work directory's lavori/
// folder, each row on the disk before the next move; and what the command
// line asks of the records.
#include <filesystem>
#include <iosfwd>
#include <string>

#include "division/JobLog.hpp"
#include "jobs/JobFiles.hpp"

namespace talverno::jobs {

class JobRecord : public JobLog {
 public:
  explicit JobRecord(std::filesystem::path workDirectory);
  ~JobRecord() override;  // a run still open ends as "exit"
  JobRecord(const JobRecord&) = delete;
  JobRecord& operator=(const JobRecord&) = delete;

  void start(const JobStart& job) override;
  void point(const JobPoint& point) override;
  void moveStarted(int pointNumber, long steps) override;
  void moveStopped(int pointNumber, long steps) override;
  void lostSteps(int pointNumber, std::optional<long> seenSteps, std::size_t trustedRows) override;
  void proved(std::size_t rows) override;
  void end(const std::string& how) override;
  const std::string& failure() const override { return warning_; }
  // The one warning of a run whose record could not be written, or "".
  const std::string& warning() const { return warning_; }

 private:
  // Appends a row; `sync`: on the disk before it returns.
  void append(const std::string& text, bool sync = true);
  void fail(const std::string& what, int err);
  // Blocks reserved on the disk for the rows to come and, always, for the
  // end-of-run line: a disk that fills stops the rows, never the end, so
  // that the record says it is incomplete rather than cut.
  bool reserve(std::size_t more);
  static constexpr std::size_t kEndRoomBytes = 256;
  static constexpr std::size_t kReserveStepBytes = 4096;

  std::filesystem::path lavori_;
  std::filesystem::path folder_;
  int fd_ = -1;
  std::size_t size_ = 0;      // bytes of the record written
  std::size_t reserved_ = 0;  // bytes reserved on the disk (none where the file system cannot)
  bool canReserve_ = false;
  bool full_ = false;  // the disk took no more rows: only the end is written
  JobFile current_;
  std::string warning_;
};

// Records without their end-of-run line: one line each on `err`, naming the
// job, the move it was cut in, its last point and its steps; each is then
// marked so that it is said once, and its drawings drawn from its rows.
void reportCutJobs(const std::filesystem::path& workDirectory, std::ostream& err);
// --jobs: a line for each record.
int listJobs(const std::filesystem::path& workDirectory, std::ostream& out, std::ostream& err);
// --job-sheet=JOB: sheet.pdf in the job's folder; prints its path.
int writeSheet(const std::filesystem::path& workDirectory, const std::string& job, std::ostream& out,
               std::ostream& err);

}  // namespace talverno::jobs
