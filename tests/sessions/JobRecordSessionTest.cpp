// SPDX-License-Identifier: GPL-2.0-or-later
// The job record: every run in lavori/, its rows as the screen shows them,
// its drawing to scale, what is left after a kill, and the sheet.
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;

// The one job folder of a session's work directory.
fs::path onlyJob(const Session& s) {
  std::vector<fs::path> jobs;
  for (const auto& e : fs::directory_iterator(s.home() / "lavori")) jobs.push_back(e.path());
  EXPECT_EQ(jobs.size(), 1u);
  return jobs.empty() ? fs::path() : jobs.front();
}

// The point rows of a job.csv: number, x, y, angle, steps.
std::vector<std::vector<double>> pointRows(const fs::path& csv) {
  std::vector<std::vector<double>> rows;
  std::istringstream in(fileBytes(csv));
  bool table = false;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("\"point\"", 0) == 0) {
      table = true;
      continue;
    }
    if (!table || line.rfind("\"end\"", 0) == 0 || line.rfind("\"move\"", 0) == 0 || line.size() < 3) continue;
    std::vector<double> v;
    std::istringstream fields(line);
    for (std::string f; std::getline(fields, f, ',') && v.size() < 5;) v.push_back(std::stod(f));
    rows.push_back(v);
  }
  return rows;
}

const std::string kTypicalRun = routes::toAutomaticRun();

// A record cut in a move back (G to an earlier point) says so: the sense of
// the move, not only its steps.
TEST(JobRecord, ACutMoveIsNamedWithItsSense) {
  Session s;
  ASSERT_EQ(s.run(std::string(kTypicalRun) + "<Space> <Space> G 1 <Enter> <F10> x"), 0);
  const fs::path csv = onlyJob(s) / "job.csv";
  std::string record = fileBytes(csv);
  // As a kill during the move back from point 3 to point 1 leaves it.
  const std::size_t moveBack = record.find("\"move\",1,-6,");
  ASSERT_NE(moveBack, std::string::npos) << record;
  record.resize(record.find("\r\n", moveBack) + 2);
  std::ofstream(csv, std::ios::binary | std::ios::trunc) << record;
  s.run("<F10> x");
  EXPECT_NE(s.stderrText().find("during the move to point 1 (6 steps back against the run's sense), after point 3"),
            std::string::npos)
      << s.stderrText();
}

TEST(JobRecord, TheTypicalRunIsRecordedAsTheScreenShowsIt) {
  Session s;
  EXPECT_EQ(s.run(std::string(kTypicalRun) + repeat("<Space>", 15) + "<snap last> <F2> <F10> x"), 0);
  const fs::path job = onlyJob(s);
  EXPECT_NE(job.filename().string().find("-prova"), std::string::npos);
  const std::string csv = fileBytes(job / "job.csv");
  EXPECT_NE(csv.find("\"steps per turn\",48\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\"sense\",\"clockwise\"\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\"end\","), std::string::npos);
  const auto rows = pointRows(job / "job.csv");
  ASSERT_EQ(rows.size(), 16u);
  // Points on an axis are written 0 there, not a cosine's rounding.
  for (const char* row : {"\r\n5,0,-20,", "\r\n9,-20,0,", "\r\n13,0,20,"})
    EXPECT_NE(csv.find(row), std::string::npos) << row << "\n" << csv;
  // Each row, rounded as the table rounds it, is the table's row.
  std::vector<std::string> motor;
  for (const LogEvent& e : s.log())
    if (e.event.rfind("motor ", 0) == 0) motor.push_back(e.event);
  ASSERT_EQ(motor.size(), 16u);  // fifteen divisions and the completion
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // The table's fields, read back: the record's values rounded as the table rounds them.
    std::istringstream shown(s.row("last", 3 + static_cast<int>(i)));
    double number = 0, x = 0, y = 0, angle = 0, steps = 0;
    shown >> number >> x >> y >> angle >> steps;
    EXPECT_EQ(number, rows[i][0]);
    EXPECT_NEAR(x, rows[i][1], 0.0005 + 1e-9) << "point " << i + 1;
    EXPECT_NEAR(y, rows[i][2], 0.0005 + 1e-9) << "point " << i + 1;
    EXPECT_NEAR(angle, rows[i][3], 0.005 + 1e-9) << "point " << i + 1;
    EXPECT_EQ(steps, rows[i][4]) << "point " << i + 1;
    // The steps are the board's, clockwise: two half steps a full step.
    if (i >= 1) {
      EXPECT_EQ(motor[i - 1], "motor " + std::to_string(-2 * static_cast<long>(rows[i][4])));
    }
  }
  // The drawing: every tool circle at its point, in millimetres.
  const std::string svg = fileBytes(job / "drawing.svg");
  const std::size_t vb = svg.find("viewBox=\"0 0 ");
  const double centre = std::stod(svg.substr(vb + 13)) / 2;
  std::size_t at = 0;
  int circles = 0;
  while ((at = svg.find("class=\"tool\"", at)) != std::string::npos) {
    const int n = std::stoi(svg.substr(svg.find("data-point=\"", at) + 12));
    const double cx = std::stod(svg.substr(svg.find("cx=\"", at) + 4)),
                 cy = std::stod(svg.substr(svg.find("cy=\"", at) + 4));
    EXPECT_NEAR(cx - centre, rows[static_cast<std::size_t>(n - 1)][1], 1e-6) << n;
    EXPECT_NEAR(centre - cy, rows[static_cast<std::size_t>(n - 1)][2], 1e-6) << n;
    ++circles;
    ++at;
  }
  EXPECT_EQ(circles, 16);
  EXPECT_NE(svg.find("width=\""), std::string::npos);
  EXPECT_NE(svg.find("mm\" height="), std::string::npos);  // to print at 1:1
  EXPECT_TRUE(fs::file_size(job / "drawing.png") > 0);
}

TEST(JobRecord, AKillLeavesTheLastDivisionMadeAndTheNextStartNamesIt) {
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 3; ++round) {
    Session s;
    s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
    std::string script = kTypicalRun;
    for (int i = 0; i < 15; ++i) script += "<wait 0.05> <Space> ";
    const long pid = s.startInBackground(script + "<wait 60> x");
    ASSERT_GT(pid, 0);
    // Somewhere in the divisions: the start-up second, then about 2.2 s of moves and waits.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200 + std::uniform_int_distribution<int>(0, 2000)(random)));
    kill(static_cast<pid_t>(pid), SIGKILL);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The board's position after the last move that ended, from the live log.
    long lastMotor = 0;
    std::istringstream log(fileBytes(s.dir() / "log.txt"));
    for (std::string line; std::getline(log, line);)
      if (line.find(" motor ") != std::string::npos) lastMotor = std::stol(line.substr(line.find(" motor ") + 7));
    const auto rows = pointRows(onlyJob(s) / "job.csv");
    ASSERT_FALSE(rows.empty()) << "round " << round;
    EXPECT_EQ(-2 * static_cast<long>(rows.back()[4]), lastMotor) << "round " << round;
    // A move row after the last point: the kill came during that move.
    const std::string before = fileBytes(onlyJob(s) / "job.csv");
    const std::size_t lastLine = before.rfind("\r\n", before.size() - 3);
    const bool inMove = before.compare(lastLine + 2, 6, "\"move\"") == 0;
    s.run("<F10> x");
    const std::string said =
        std::string(inMove ? "during the move to point " + std::to_string(static_cast<int>(rows.back()[0]) + 1) +
                                 " (3 steps on in the run's sense), "
                           : "") +
        "after point " + std::to_string(static_cast<int>(rows.back()[0])) + ", " +
        std::to_string(static_cast<long>(rows.back()[4])) + " steps from the reference";
    EXPECT_NE(s.stderrText().find("was cut " + said), std::string::npos) << s.stderrText();
    // The end line carries the time of the last row, not of the start that found it.
    const std::string after = fileBytes(onlyJob(s) / "job.csv");
    const std::size_t timeAt = before.rfind(",\"20") + 1;  // the last row's quoted time
    const std::string lastTime = before.substr(timeAt, before.find('"', timeAt + 1) + 1 - timeAt);
    EXPECT_EQ(after, before + "\"end\"," + lastTime + ",\"cut\"\r\n");
    EXPECT_TRUE(fs::file_size(onlyJob(s) / "drawing.png") > 0);  // drawn from the rows
    EXPECT_NE(fileBytes(onlyJob(s) / "drawing.svg")
                  .find("data-point=\"" + std::to_string(static_cast<int>(rows.back()[0])) + "\""),
              std::string::npos);
    s.run("<F10> x");  // said once
    EXPECT_EQ(s.stderrText().find("was cut"), std::string::npos) << s.stderrText();
  }
}

// A first start, which makes the work directory, locks it at once: a second
// start meanwhile is refused as on any later run.
TEST(JobRecord, AFirstStartLocksTheFolderItMakes) {
  Session s;
  ASSERT_FALSE(fs::exists(s.home()));
  const long pid = s.startInBackground("x <wait 60> x");
  ASSERT_GT(pid, 0);
  for (int i = 0; i < 100 && !fs::exists(s.home() / "prova.tav"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(fs::exists(s.home() / "prova.tav")) << "the first start made no work directory";
  Session second;
  second.useHome(s.home());
  EXPECT_EQ(second.run("<F10> x"), 5);
  EXPECT_NE(second.stderrText().find("(process " + std::to_string(pid) + ") is using the work directory"),
            std::string::npos)
      << second.stderrText();
  kill(static_cast<pid_t>(pid), SIGTERM);
  s.collect();
}

// Two first starts on one new work directory, at once or half a second
// apart: exactly one runs, the other is refused by the lock (status 5), and
// the folder is set up whole, with nothing of the loser's left beside it.
TEST(JobRecord, OfTwoFirstStartsExactlyOneRuns) {
  constexpr int kPairs = 20;
  Session s;
  std::string script = "rm -f '" + (s.dir() / "statuses").string() + "'; ";
  for (int pair = 0; pair < kPairs; ++pair) {
    const fs::path home = s.dir() / ("h" + std::to_string(pair)) / "work";
    fs::create_directories(home.parent_path());
    const auto start = [&](const char* who) {
      return "TALVERNO_HOME='" + home.string() + "' '" + s.binary().string() +
             "' --frontend=headless --clock=real --port=sim --keys='" + (s.dir() / "keys.txt").string() +
             "' --snap-dir='" + s.snapDir().string() + "' 2>'" + home.string() + "." + who + "' </dev/null >/dev/null";
    };
    // Each pair in a shell of its own, all pairs at once.
    script += "( " + start("a") + " & a=$!; " + (pair % 2 ? "sleep 0.5; " : "") + start("b") +
              "; b=$?; wait $a; echo " + std::to_string(pair) + " $? $b >>'" + (s.dir() / "statuses").string() +
              "' ) & ";
  }
  std::ofstream(s.dir() / "keys.txt") << "<wait 2> <F10> x";
  fs::create_directories(s.snapDir());
  std::system((script + "wait").c_str());
  std::istringstream statuses(fileBytes(s.dir() / "statuses"));
  int pairs = 0;
  for (int pair, a, b; statuses >> pair >> a >> b; ++pairs) {
    const fs::path home = s.dir() / ("h" + std::to_string(pair)) / "work";
    EXPECT_TRUE((a == 0 && b == 5) || (a == 5 && b == 0))
        << "pair " << pair << ": " << a << " " << b << "\n"
        << fileBytes(home.string() + ".a") << fileBytes(home.string() + ".b");
    const std::string loser = fileBytes(home.string() + (a == 5 ? ".a" : ".b"));
    EXPECT_NE(loser.find("is using the work directory " + home.string()), std::string::npos) << loser;
    EXPECT_TRUE(fs::exists(home / "prova.tav")) << pair;
    std::vector<std::string> beside;
    for (const auto& e : fs::directory_iterator(home.parent_path())) beside.push_back(e.path().filename().string());
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"work", "work.a", "work.b"})) << pair;
  }
  EXPECT_EQ(pairs, kPairs);
}

// A second program on the same work directory, while the first is in a run:
// it names the first, exits with 5 and leaves the first's record alone.
TEST(JobRecord, ASecondInstanceTouchesNothing) {
  Session s;
  s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  const long pid = s.startInBackground(std::string(kTypicalRun) + "<Space> <wait 60> x");
  ASSERT_GT(pid, 0);
  fs::path csv;
  for (int i = 0; i < 100 && csv.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(s.home() / "lavori", ec))
      if (pointRows(e.path() / "job.csv").size() == 2) csv = e.path() / "job.csv";
  }
  ASSERT_FALSE(csv.empty()) << "the first program never reached its second point";
  const std::string before = fileBytes(csv);
  Session second;
  second.useHome(s.home());
  EXPECT_EQ(second.run("<F10> x"), 5);
  EXPECT_NE(
      second.stderrText().find("another TALVERNO (process " + std::to_string(pid) + ") is using the work directory"),
      std::string::npos)
      << second.stderrText();
  EXPECT_EQ(second.stderrText().find("was cut"), std::string::npos);
  EXPECT_TRUE(second.log().empty());
  EXPECT_EQ(fileBytes(csv), before);
  kill(static_cast<pid_t>(pid), SIGKILL);
}

// A disk that fills during a run: lavori/ on a 16 KiB tmpfs of the
// program's own mount namespace, kept in `kept` when the program ends.
// Every row on the disk is whole, the run's screen says so at once and
// once, and the start after it says that the record cannot be marked.
// Whether this machine lets a process mount a tmpfs in a mount namespace of
// its own (user namespaces); without them the two tests below cannot run.
bool ownMountsAllowed() {
  return std::system("unshare -rm sh -c 'mount -t tmpfs -o size=4k none /tmp' >/dev/null 2>&1") == 0;
}

std::string fullDisk(const Session& s, const fs::path& kept, bool restore) {
  const std::string lavori = (s.home() / "lavori").string();
  fs::create_directories(lavori);
  fs::create_directories(kept);
  return "unshare -rm sh -c 'mount -t tmpfs -o size=16k none \"$0\" || exit 99; " +
         std::string(restore ? "cp -a \"$1\"/. \"$0\"/ 2>/dev/null; " : "") +
         "shift; env \"$@\"; status=$?; cp -a \"$0\"/. \"" + kept.string() + "\"/; exit $status' '" + lavori + "' '" +
         kept.string() + "' ";
}

TEST(JobRecord, AFullDiskKeepsRowsWholeAndIsSaidAtOnce) {
  if (!ownMountsAllowed()) GTEST_SKIP() << "no user namespaces: a tmpfs of the test's own cannot be mounted";
  Session s;
  s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 200, "passo intero", 0.03125, "riduzione ", 1));
  const fs::path kept = s.dir() / "kept";
  s.run(routes::toPositioning() + "<Space> A 100 <Enter> 1 <Enter> 40 <Enter> 200 <Enter> O N " +
            repeat("<Space>", 198) + "<snap last> <F2> <F10> x",
        "", fullDisk(s, kept, false));
  EXPECT_AT(s, "last", 60, 1, " ATTENZIONE : impossibile registrare il lavoro su disco (motivo all'uscita)");
  std::vector<fs::path> jobs;
  for (const auto& e : fs::directory_iterator(kept)) jobs.push_back(e.path());
  ASSERT_EQ(jobs.size(), 1u);
  const fs::path csv = jobs.front() / "job.csv";
  const std::string record = fileBytes(csv);
  ASSERT_GT(record.size(), 2u);
  EXPECT_EQ(record.substr(record.size() - 2), "\r\n");
  const auto rows = pointRows(csv);
  ASSERT_FALSE(rows.empty());
  EXPECT_LT(rows.size(), 200u);
  for (const auto& row : rows) EXPECT_EQ(row.size(), 5u);
  const std::string err = s.stderrText();
  const std::size_t said = err.find("cannot write the job record");
  EXPECT_NE(said, std::string::npos) << err;
  EXPECT_NE(err.find("No space left on device"), std::string::npos) << err;
  EXPECT_EQ(err.find("cannot write the job record", said + 1), std::string::npos) << err;
  // The run ended with F2 after all 200 points: its end is there, marked
  // incomplete, in the room the record kept for it.
  EXPECT_NE(record.find("\"F2\",\"incomplete\"\r\n"), std::string::npos) << record.substr(record.size() - 200);
  Session listing;
  listing.useHome(kept.parent_path() / "listing");
  fs::create_directories(listing.home() / "lavori");
  fs::copy(jobs.front(), listing.home() / "lavori" / jobs.front().filename(), fs::copy_options::recursive);
  const std::string listed =
      commandOutput("TALVERNO_HOME='" + listing.home().string() + "' '" + listing.binary().string() + "' --jobs 2>&1");
  EXPECT_NE(listed.find("record incomplete (disk full), ended (F2)"), std::string::npos) << listed;
  EXPECT_EQ(listed.find("cut"), std::string::npos) << listed;
  Session again;
  again.useHome(s.home());
  again.run("<F10> x", "", fullDisk(again, kept, true));
  // The next start, the disk as full: no false story of a cut run.
  EXPECT_EQ(again.stderrText().find("cut"), std::string::npos) << again.stderrText();
}

// A work directory the program may read but not write (a read-only file
// system of its own mount namespace): the record says the real error.
TEST(JobRecord, AReadOnlyWorkDirectorySaysTheRealError) {
  if (!ownMountsAllowed()) GTEST_SKIP() << "no user namespaces: a tmpfs of the test's own cannot be mounted";
  Session s;
  s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  const std::string home = s.home().string(), copy = (s.dir() / "copy").string();
  fs::copy(s.home(), copy);
  const std::string readOnly =
      "unshare -rm sh -c 'mount -t tmpfs -o size=64k none \"$0\" || exit 99; cp -a \"$1\"/. \"$0\"/; "
      "mount -o remount,ro none \"$0\" || exit 99; shift; env \"$@\"' '" +
      home + "' '" + copy + "' ";
  s.run(std::string(kTypicalRun) + "<F2> <F10> x", "", readOnly);
  EXPECT_NE(s.stderrText().find("job records " + home + "/lavori: Read-only file system"), std::string::npos)
      << s.stderrText();
}

// The part's accuracy per point: 0 where the divisions are whole steps; by
// the nearest step on a 90:1 worm, 37 divisions, 18/37 of a step at most
// (0.0049 degrees, 0.0034 mm at 40 mm), each point's own rounding.
TEST(JobRecord, EachPointCarriesItsErrorAgainstTheExactAngle) {
  struct Case {
    const char* count;
    const char* options;
    double largestDegrees;
  } cases[] = {{"36", "", 0}, {"37", "--divisions=nearest", 0.01 * 18.0 / 37.0}};
  for (const auto& c : cases) {
    Session s;
    s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 90));
    s.run(std::string("N m <Enter> S x <Space> A x 100 <Enter> 1 <Enter> 40 <Enter> ") + c.count + " <Enter> " +
              (std::string(c.options).empty() ? "" : "x ") + "O N " + repeat("<Space>", std::stoi(c.count) - 1) +
              "<F2> <F10> x",
          c.options);
    std::istringstream in(fileBytes(onlyJob(s) / "job.csv"));
    double largest = 0;
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
      if (line.empty() || !std::isdigit(static_cast<unsigned char>(line[0]))) continue;
      std::vector<std::string> f;
      std::istringstream fields(line);
      for (std::string v; std::getline(fields, v, ',');) f.push_back(v);
      ASSERT_EQ(f.size(), 8u) << line;
      const int n = std::stoi(f[0]);
      const long steps = std::stol(f[4]);
      const double error = std::stod(f[6]);
      // The board's steps against the exact angle, 0.01 degrees a step.
      EXPECT_NEAR(error, static_cast<double>(steps) * 0.01 - (n - 1) * 360.0 / std::stod(c.count), 1e-9) << line;
      EXPECT_NEAR(std::stod(f[7]), error * 3.141592653589 / 180 * 40, 1e-9) << line;
      largest = std::max(largest, std::fabs(error));
      ++rows;
    }
    EXPECT_EQ(rows, std::stoi(c.count));
    EXPECT_NEAR(largest, c.largestDegrees, 1e-9) << c.count;
  }
}

// A manual run moves both ways: its record says so, not "clockwise"; --jobs
// lists it as ended, not complete.
TEST(JobRecord, AManualRunIsRecordedWithTheArrowsSense) {
  Session s;
  s.run(routes::toPositioning() + "<Space> M 100 <Enter> 4 <Enter> 20 <Enter> N <Space> " + repeat("<Up>", 12) +
        " <Space> "
        "<Down> <Down> <F2> <F10> x");
  const std::string csv = fileBytes(onlyJob(s) / "job.csv");
  EXPECT_NE(csv.find("\"sense\",\"arrows\"\r\n"), std::string::npos) << csv;
  EXPECT_NE(csv.find("\"mode\",\"manual\"\r\n"), std::string::npos) << csv;
  const std::string list = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --jobs");
  EXPECT_NE(list.find("ended (F2)"), std::string::npos) << list;
}

// A disk already full when a manual run starts its record, before the run's
// screen is drawn: the run screen says so once it stands.
TEST(JobRecord, AManualRunOnAFullDiskSaysSoOnItsScreen) {
  if (!ownMountsAllowed()) GTEST_SKIP() << "no user namespaces: a tmpfs of the test's own cannot be mounted";
  Session s;
  s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  const fs::path kept = s.dir() / "kept";
  fs::create_directories(kept);
  std::ofstream(kept / "filler", std::ios::binary) << std::string(64 * 1024, 'x');  // more than the 16 KiB there is
  EXPECT_EQ(
      s.run(routes::toManualRun() + "<snap run> <Up> <Space> <snap stored> <F2> <F10> x", "", fullDisk(s, kept, true)),
      0);
  EXPECT_AT(s, "run", 60, 1, " ATTENZIONE : impossibile registrare il lavoro su disco (motivo all'uscita)");
  EXPECT_AT(s, "stored", 60, 1, " ATTENZIONE : impossibile registrare il lavoro su disco (motivo all'uscita)");
  EXPECT_NE(s.stderrText().find("No space left on device"), std::string::npos) << s.stderrText();
}

TEST(JobRecord, JobsAreListedAndPrintedAsASheet) {
  Session s;
  s.run(std::string(kTypicalRun) + repeat("<Space>", 3) + "<Esc> <F10> x");
  const fs::path job = onlyJob(s);
  const std::string list = commandOutput("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --jobs");
  EXPECT_NE(list.find(job.filename().string()), std::string::npos) << list;
  EXPECT_NE(list.find("prova.tav"), std::string::npos) << list;
  EXPECT_NE(list.find(" 4  stopped (Esc)"), std::string::npos) << list;  // 16 asked, 4 points made
  const std::string path = commandOutput("TALVERNO_HOME='" + s.home().string() +
                                         "' '" TALVERNO_BINARY "' --job-sheet=" + job.filename().string());
  EXPECT_EQ(path, (job / "sheet.pdf").string() + "\n");
  const std::string text = commandOutput("pdftotext -layout '" + (job / "sheet.pdf").string() + "' -");
  EXPECT_NE(text.find("TALVERNO - " + job.filename().string()), std::string::npos) << text;
  EXPECT_NE(text.find("18.478"), std::string::npos) << text;  // point 2's X
  EXPECT_NE(text.find("terminato con Esc"), std::string::npos) << text;
  EXPECT_NE(text.find("rotazione oraria"), std::string::npos) << text;
}

// Nothing is written or read through a link planted in the work directory,
// and a sheet is only ever a job's of lavori/.
TEST(JobRecord, NoLinkLeadsOutOfTheWorkDirectory) {
  Session s;
  s.run(std::string(kTypicalRun) + repeat("<Space>", 3) + "<Esc> <F10> x");
  const fs::path job = onlyJob(s);
  const fs::path outside = s.dir() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "target") << "precious";
  auto untouched = [&] { return fileBytes(outside / "target") == "precious"; };
  const std::string program = "TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' ";
  // A cut job's drawings, made again by the next start, over planted links.
  std::string record = fileBytes(job / "job.csv");
  record.resize(record.rfind("\"end\""));
  std::ofstream(job / "job.csv", std::ios::binary | std::ios::trunc) << record;
  for (const char* name : {"drawing.png", ".drawing.png.tmp", "drawing.svg"}) {
    fs::remove(job / name);
    fs::create_symlink(outside / "target", job / name);
  }
  s.run("<F10> x");
  EXPECT_TRUE(untouched());
  EXPECT_EQ(fs::symlink_status(job / "drawing.png").type(), fs::file_type::regular);
  // The sheet: through a planted sheet.pdf link, a path out of lavori/, a linked job folder.
  fs::create_symlink(outside / "target", job / "sheet.pdf");
  EXPECT_EQ(commandOutput(program + "--job-sheet=" + job.filename().string()), (job / "sheet.pdf").string() + "\n");
  EXPECT_TRUE(untouched());
  EXPECT_EQ(fs::symlink_status(job / "sheet.pdf").type(), fs::file_type::regular);
  fs::create_directory_symlink(job, s.home() / "lavori" / "linked");
  for (const std::string& name : {std::string("../../outside"), std::string("linked"), std::string(".."), job.string()})
    EXPECT_NE(commandOutput(program + "--job-sheet='" + name + "' 2>&1; echo \"status $?\"").find("status 2"),
              std::string::npos)
        << name;
  // The settings: never read through a link (their unknown lines would be copied into the next save).
  std::ofstream(outside / "secret.ini") << "password = hunter2\n";
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  fs::create_symlink(outside / "secret.ini", s.home() / "m.ini");
  s.run("N m <Enter> S <snap refused> <F10> x");
  bool said = false;
  for (const std::string& row : s.rows("refused"))
    said = said || row.find("m.ini non letto, valgono i default") != std::string::npos;
  EXPECT_TRUE(said);
}

TEST(JobRecord, AnUnwritableFolderWarnsOnceAndTheRunGoesOn) {
  Session s;
  s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
  std::ofstream(s.home() / "lavori") << "a file where the folder should be";
  EXPECT_EQ(s.run(std::string(kTypicalRun) + repeat("<Space>", 15) +
                  "<F2> R <Space> A 100 <Enter> 6 <Enter> 20 <Enter> 16 "
                  "<Enter> O N <F2> <F10> x"),
            0);
  const std::string err = s.stderrText();
  const std::size_t first = err.find("without their job record");
  EXPECT_NE(first, std::string::npos) << err;
  EXPECT_EQ(err.find("without their job record", first + 1), std::string::npos) << err;
  Session off;
  EXPECT_EQ(off.run(std::string(kTypicalRun) + "<F2> <F10> x", "--no-job-log"), 0);
  EXPECT_FALSE(fs::exists(off.home() / "lavori"));
}

}  // namespace
}  // namespace talverno::testing
