// SPDX-License-Identifier: GPL-2.0-or-later
// Job records read back at every start: outside input, read as
// configurations are, and never followed out of lavori/.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/jobs/JobRecord.hpp"

namespace talverno::platform {
namespace {

namespace fs = std::filesystem;

const char* kHeader =
    "\"TALVERNO job\",\"j\"\r\n\"configuration file\",\"prova.tav\"\r\n\"steps per turn\",48\r\n"
    "\"divisions\",16\r\n\"mode\",\"automatic\"\r\n\r\n"
    "\"point\",\"x mm\",\"y mm\",\"angle deg\",\"steps\",\"time\"\r\n";

std::string slurp(const fs::path& p) {
  std::stringstream ss;
  ss << std::ifstream(p, std::ios::binary).rdbuf();
  return ss.str();
}

TEST(JobFile, RefusesValuesNoRecordHolds) {
  struct Case {
    const char* rows;
    bool reads;
  } cases[] = {
      {"1,20,0,0,0,\"t\"\r\n", true},
      {"1,20,0,0,1e300,\"t\"\r\n", false},   // steps beyond any integer
      {"1e300,20,0,0,0,\"t\"\r\n", false},   // a point number beyond any integer
      {"1,20,0,0,2.5,\"t\"\r\n", false},     // steps are whole
      {"1,nan,0,0,0,\"t\"\r\n", false},
      {"1,20x,0,0,0,\"t\"\r\n", false},
      {"1,20,0,0,0,\"t\"\r\n2,18.4", true},  // a last row cut mid-write is left out
      {"\"move\",2,99999999999999999999,\"t\"\r\n", false},
  };
  for (const auto& c : cases) {
    if (c.reads) {
      const JobFile f = parseJobFile("j", std::string(kHeader) + c.rows);
      EXPECT_EQ(f.points.size(), 1u) << c.rows;
    } else {
      EXPECT_THROW(parseJobFile("j", std::string(kHeader) + c.rows), std::runtime_error) << c.rows;
    }
  }
  EXPECT_THROW(parseJobFile("j", "\"steps per turn\",1e300\r\n\"point\"\r\n"), std::runtime_error);
}

// A start's look at lavori/: a FIFO, a device link, a folder link and a
// file link out of it are neither waited on, read nor appended to; a real
// cut record is marked.
TEST(JobFile, TheStartReadsOnlyRealRecordsInsideLavori) {
  const fs::path dir = fs::temp_directory_path() / ("talverno-jobs-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path lavori = dir / "home" / "lavori", outside = dir / "outside";
  for (const char* job : {"a-real", "b-fifo", "c-zero", "e-file-link"}) fs::create_directories(lavori / job);
  fs::create_directories(outside);
  const std::string cut = std::string(kHeader) + "1,20,0,0,0,\"2026-12-25T10:00:00.000\"\r\n";
  std::ofstream(lavori / "a-real" / "job.csv", std::ios::binary) << cut;
  ASSERT_EQ(mkfifo((lavori / "b-fifo" / "job.csv").c_str(), 0644), 0);
  fs::create_symlink("/dev/zero", lavori / "c-zero" / "job.csv");
  std::ofstream(outside / "job.csv", std::ios::binary) << cut;
  fs::create_symlink(outside, lavori / "d-folder-link");
  fs::create_symlink(outside / "job.csv", lavori / "e-file-link" / "job.csv");

  std::ostringstream err;
  const auto started = std::chrono::steady_clock::now();
  reportCutJobs(dir / "home", err);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  EXPECT_EQ(err.str(), "talverno: the job a-real was cut after point 1, 0 steps from the reference.\n");
  EXPECT_EQ(slurp(lavori / "a-real" / "job.csv"), cut + "\"end\",\"2026-12-25T10:00:00.000\",\"cut\"\r\n");
  EXPECT_EQ(slurp(outside / "job.csv"), cut);
  std::ostringstream out, listErr;
  listJobs(dir / "home", out, listErr);
  EXPECT_EQ(out.str().find("d-folder-link"), std::string::npos) << out.str();
  fs::remove_all(dir);
}

}  // namespace
}  // namespace talverno::platform
