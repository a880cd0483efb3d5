// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The job record of every division run in the work directory's lavori/
// folder, each row on the disk before the next move; and what the command
// line asks of the records.
#include <filesystem>
#include <iosfwd>
#include <string>

#include "jobs/JobFiles.hpp"
#include "division/JobLog.hpp"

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
  void lostSteps(int pointNumber, std::optional<long> seenSteps) override;
  void end(const std::string& how) override;
  const std::string& failure() const override { return warning_; }
  // The one warning of a run whose record could not be written, or "".
  const std::string& warning() const { return warning_; }

 private:
  void append(const std::string& text);
  void fail(const std::string& what, int err);

  std::filesystem::path lavori_;
  std::filesystem::path folder_;
  int fd_ = -1;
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
int writeSheet(const std::filesystem::path& workDirectory, const std::string& job, std::ostream& out, std::ostream& err);

}  // namespace talverno::jobs
