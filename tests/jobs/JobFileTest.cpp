// SPDX-License-Identifier: GPL-2.0-or-later
// Job records read back at every start: outside input, read as
// configurations are, and never followed out of lavori/.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "jobs/JobRecord.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::jobs {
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
      {"1,20,0,0,1e300,\"t\"\r\n", false},  // steps beyond any integer
      {"1e300,20,0,0,0,\"t\"\r\n", false},  // a point number beyond any integer
      {"1,20,0,0,2.5,\"t\"\r\n", false},    // steps are whole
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

// The listing: a record that a full disk left with only its end row is an
// incomplete record, not an unreadable one; counts are whole numbers in
// full, never in exponent form.
TEST(JobFile, TheListingSaysIncompleteAndCountsInFull) {
  const fs::path dir = fs::temp_directory_path() / ("talverno-listing-" + std::to_string(getpid()));
  fs::remove_all(dir);
  const fs::path lavori = dir / "home" / "lavori";
  for (const char* job : {"a-end-only", "b-many", "c-end-unmarked"}) fs::create_directories(lavori / job);
  std::ofstream(lavori / "a-end-only" / "job.csv", std::ios::binary)
      << "\"end\",\"2026-12-25T10:00:00.000\",\"F2\",\"incomplete\"\r\n";
  std::string many = kHeader;
  many.replace(many.find("\"divisions\",16"), 15, "\"divisions\",2e+06");
  std::ofstream(lavori / "b-many" / "job.csv", std::ios::binary)
      << many << "1,20,0,0,0,\"t\"\r\n\"end\",\"2026-12-25T10:00:00.000\",\"F2\"\r\n";
  std::ofstream(lavori / "c-end-unmarked" / "job.csv", std::ios::binary)
      << "\"end\",\"2026-12-25T10:00:00.000\",\"F2\"\r\n";
  std::ostringstream out, err;
  listJobs(dir / "home", out, err);
  std::istringstream lines(out.str());
  std::vector<std::string> rows;
  for (std::string line; std::getline(lines, line);) rows.push_back(line);
  ASSERT_EQ(rows.size(), 4u) << out.str();
  EXPECT_NE(rows[1].find("record incomplete (disk full), ended (F2)"), std::string::npos) << rows[1];
  EXPECT_NE(rows[2].find(" 2000000 "), std::string::npos) << rows[2];
  EXPECT_EQ(rows[2].find("e+"), std::string::npos) << rows[2];
  EXPECT_NE(rows[3].find("unreadable: c-end-unmarked/job.csv is not a job record"), std::string::npos) << rows[3];
  fs::remove_all(dir);
}

// The work directory is always under the user's real home: HOME missing,
// empty or relative falls back to the password database's, and a relative
// XDG_DATA_HOME is ignored, whatever folder the program starts in.
TEST(WorkDirectoryPath, IsUnderTheRealHomeWhateverTheEnvironmentLacks) {
  const fs::path dir = fs::temp_directory_path() / ("talverno-home-" + std::to_string(getpid()));
  fs::create_directories(dir / "cwd");
  using testing::commandOutput;
  const std::string home = commandOutput("getent passwd $(id -u) | cut -d: -f6 | tr -d '\\n'");
  ASSERT_FALSE(home.empty());
  struct Case {
    const char* environment;
    std::string expected;
  } cases[] = {
      {"env -i PATH=/usr/bin:/bin ", home + "/.local/share/talverno/lavori"},
      {"env -u TALVERNO_HOME -u XDG_DATA_HOME HOME= ", home + "/.local/share/talverno/lavori"},
      {"env -u TALVERNO_HOME -u XDG_DATA_HOME HOME=rel ", home + "/.local/share/talverno/lavori"},
      {"env -u TALVERNO_HOME HOME=/h XDG_DATA_HOME=rel ", "/h/.local/share/talverno/lavori"},
      {"env -u TALVERNO_HOME HOME=/h XDG_DATA_HOME=/x ", "/x/talverno/lavori"},
  };
  for (const Case& c : cases) {
    const std::string said = commandOutput("cd '" + (dir / "cwd").string() + "' && " + c.environment +
                                           "'" TALVERNO_BINARY "' --job-sheet=no-such-job 2>&1");
    EXPECT_EQ(said.substr(0, said.find(": name one")), "talverno: no job no-such-job in " + c.expected)
        << c.environment;
  }
  EXPECT_TRUE(fs::is_empty(dir / "cwd"));
  fs::remove_all(dir);
}

// Every point gets its box, on as many pages as it takes; 12 fit one page.
TEST(JobSheet, HoldsEveryPointOnAsManyPagesAsNeeded) {
  const fs::path dir = fs::temp_directory_path() / ("talverno-sheet-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (auto [count, pages] : {std::pair{12, 1}, {360, 4}}) {
    JobFile f;
    f.name = "j";
    f.job.automatic = true;
    f.job.divisionCount = static_cast<float>(count);
    f.job.objectDiameter = 100;
    f.job.toolDiameter = 1;
    f.job.centreDistance = 40;
    f.endedBy = "F2";
    for (int i = 0; i < count; ++i) {
      const double a = i * 2 * 3.141592653589793 / count;
      f.points.push_back({i + 1, 40 * std::cos(a), -40 * std::sin(a), i * 360.0 / count, i * 100L});
    }
    const fs::path pdf = dir / "sheet.pdf";
    writeJobSheet(f, pdf);
    const std::string text = testing::commandOutput("pdftotext -layout '" + pdf.string() + "' -");
    // A point row, wherever its column puts it: its number, X, Y, the angle
    // and its steps (100 a point here).
    std::vector<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.push_back(w);
    std::set<int> found;
    for (std::size_t w = 0; w + 4 < words.size(); ++w) {
      const int n = std::atoi(words[w].c_str());
      if (n >= 1 && words[w] == std::to_string(n) && words[w + 1].find('.') != std::string::npos &&
          words[w + 4] == std::to_string((n - 1) * 100))
        found.insert(n);
    }
    EXPECT_EQ(static_cast<int>(found.size()), count) << text;
    const std::string info = testing::commandOutput("pdfinfo '" + pdf.string() + "' | grep '^Pages:'");
    EXPECT_EQ(std::stoi(info.substr(6)), pages) << count;
    EXPECT_EQ(text.find("-0.000"), std::string::npos);
  }
  fs::remove_all(dir);
}

// A run the sensor stopped, and points reached again, say so on the sheet;
// the accuracy line certifies only what the run knew.
TEST(JobSheet, MarksLostStepsAndPointsReachedAgainAndCertifiesOnlyWhatIsKnown) {
  const fs::path dir = fs::temp_directory_path() / ("talverno-sheet-lost-" + std::to_string(getpid()));
  fs::create_directories(dir);
  struct Case {
    long lash;
    bool lost;
    std::vector<std::string> said, notSaid;
  };
  const Case cases[] = {
      {10,
       true,
       {"ATTENZIONE: passi persi dopo il punto 2, bordo del sensore visto a -7 passi da dove era atteso",
        "Punti non affidabili: da 2 a 1", "Errore massimo dei punti affidabili: 0.0100 gradi",
        "Gioco: 10 passi compensati, avvicinamento antiorario",
        "Sensore ack: ogni passaggio controllato, tolleranza 2 passi"},
       {"0.5000"}},
      // The points made, and apart the one made again.
      {0,
       false,
       {"Gioco: non compensato", "Errore massimo dei passi fatti: 0.5000 gradi", "Punti: 2 (e 1 ripassati)"},
       {"Errore massimo del pezzo"}},
      {10, false, {"Errore massimo del pezzo: 0.5000 gradi"}, {"passi persi", "non affidabili"}},
  };
  for (const Case& c : cases) {
    JobFile f;
    f.name = "j";
    f.job.automatic = true;
    f.job.divisionCount = 4;
    f.job.objectDiameter = 100;
    f.job.toolDiameter = 1;
    f.job.centreDistance = 40;
    f.job.lashSteps = c.lash;
    f.job.sensor = "ack";
    f.job.sensorToleranceSteps = 2;
    f.job.sensorChecked = true;
    JobPoint first{1, 40, 0, 0, 0};
    first.hasError = true;
    first.errorDegrees = 0.01;
    f.points.push_back(first);
    JobPoint second{2, 0, -40, 90, 50};
    second.hasError = true;
    second.errorDegrees = 0.5;
    f.points.push_back(second);
    JobPoint again{1, 40, 0, 0, 0};
    again.revisit = true;
    f.points.push_back(again);
    f.endedBy = c.lost ? "lost steps" : "F2";
    if (c.lost) {
      f.lostStepsAfter = 2;
      f.lostStepsSeen = -7;
      f.trustedRows = 1;
    }
    const fs::path pdf = dir / "sheet.pdf";
    writeJobSheet(f, pdf);
    std::string text = testing::commandOutput("pdftotext -raw '" + pdf.string() + "' -");
    for (char& ch : text)
      if (ch == '\n') ch = ' ';
    for (const std::string& line : c.said) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    for (const std::string& line : c.notSaid) EXPECT_EQ(text.find(line), std::string::npos) << line << "\n" << text;
    if (c.lost) {
      EXPECT_NE(text.find("fermato dal sensore di riferimento: passi persi"), std::string::npos) << text;
      // The star after the number of the point reached again (pdftotext may space it).
      EXPECT_TRUE(text.find(" 1*") != std::string::npos || text.find(" 1 *") != std::string::npos) << text;
      EXPECT_FALSE(jobComplete(f));
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace talverno::jobs
