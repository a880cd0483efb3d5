// SPDX-License-Identifier: GPL-2.0-or-later
// The reference sensor's check swept over machines, for as long as asked
// (seconds, default 60): tables of 48 to 8,000 steps a turn, full and half
// step, sensors 1 to 81 steps wide, lash 0 to 10 steps (taken up as it is,
// one or two steps high, or not at all), tolerances of 1 to 5 steps, runs
// started on the reference or a little off it, and tables that miss 1 to
// 150 steps in one move of the run. Each session is a whole automatic run
// completed with F2; its record is read back and judged against what the
// simulated table really did. Prints the counts, and the seed of any
// session that went wrong: reference_sweep --replay SEED.
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/Console.hpp"
#include "console/VirtualClock.hpp"
#include "devices/SimPort.hpp"
#include "frontends/headless/HeadlessFrontEnd.hpp"
#include "frontends/headless/KeyScript.hpp"
#include "jobs/JobRecord.hpp"
#include "screens/flow/FlowLoop.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"
#include "support/SessionRunner.hpp"

namespace {

namespace fs = std::filesystem;
using namespace talverno;

struct TempHome {
  fs::path path;
  TempHome() {
    std::string t = (fs::temp_directory_path() / "talverno-sweep-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempHome() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;
};

// One machine and run of the sweep, drawn from a seed.
struct Machine {
  int motorSteps = 48;
  bool half = false;
  int ratio = 1;
  long turn = 0;       // steps a turn of the workpiece
  long halfWidth = 0;  // the sensor's steps either side of the reference
  long lash = 0;       // the board's
  long takeUp = -1;    // the setting, in steps; -1: none
  long tolerance = 1;  // steps
  long offset = 0;     // steps off the reference the run starts
  int divisions = 4;
  long slip = 0;      // steps missed ...
  long slipMove = 0;  // ... in this move
  std::string describe() const {
    std::ostringstream s;
    s << motorSteps << " steps, " << (half ? "half" : "full") << " step, ratio " << ratio << " (" << turn
      << " a turn), sensor " << 2 * halfWidth + 1 << " steps, lash " << lash << ", take-up "
      << (takeUp < 0 ? std::string("none") : std::to_string(takeUp)) << ", tolerance " << tolerance << ", start "
      << offset << " off, " << divisions << " divisions, slip " << slip << " in move " << slipMove;
    return s.str();
  }
};

Machine draw(std::uint64_t seed) {
  std::mt19937_64 rng(seed);
  auto pick = [&](long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); };
  Machine m;
  const int motors[] = {48, 100, 200, 400};
  const int ratios[] = {1, 2, 5, 10};
  m.motorSteps = motors[pick(0, 3)];
  m.half = pick(0, 1) == 1;
  m.ratio = ratios[pick(0, 3)];
  m.turn = static_cast<long>(m.motorSteps) * (m.half ? 2 : 1) * m.ratio;
  m.halfWidth = pick(0, 40);
  m.lash = pick(0, 10);
  const long kind = pick(0, 3);
  m.takeUp = kind == 0 ? -1 : m.lash + kind - 1;  // none, as it is, one or two high
  m.tolerance = pick(1, 5);
  m.offset = pick(0, 2) == 0 ? 0 : pick(1, 2 * m.halfWidth + 1 + m.tolerance + 3);
  std::vector<int> fit;
  for (int d : {4, 6, 8, 10, 12, 16, 20, 24})
    if (m.turn % d == 0) fit.push_back(d);
  m.divisions = fit[static_cast<std::size_t>(pick(0, static_cast<long>(fit.size()) - 1))];
  if (pick(0, 4) < 3) {  // three sessions in five miss steps
    m.slip = pick(1, 150);
    m.slipMove = pick(2, m.divisions + 4);
  }
  return m;
}

std::string number(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.9g", v);
  return text;
}

struct Verdict {
  bool lost = false;          // the run stopped on lost steps
  std::optional<long> count;  // the count it stated
  long slippedSteps = 0;      // what the table really missed
  bool proved = false;        // the record says every point was proved
  std::string problem;        // "" when all is as it must be
  bool noRun = false;         // the session never started its run
  bool unchecked = false;     // its run had no reference to check against
};

Verdict runOne(const Machine& m) {
  TempHome home;
  const double degreesPerStep = 360.0 / static_cast<double>(m.turn);
  std::ofstream(home.path / "m.tav", std::ios::binary) << testing::tavFile(
      "m.tav", " BIPOLARE ", m.motorSteps, m.half ? "mezzo passo" : "passo intero", 0.03125, "riduzione ", m.ratio);
  std::string ini =
      "index_input = ack\nindex_tolerance_degrees = " + number(static_cast<double>(m.tolerance) * degreesPerStep) +
      "\n";
  if (m.takeUp > 0) ini += "backlash_degrees = " + number(static_cast<double>(m.takeUp) * degreesPerStep) + "\n";
  std::ofstream(home.path / "m.ini", std::ios::binary) << ini;
  std::string keys = "N m <Enter> S x R ";
  if (m.offset > 0) keys += "G + " + number(static_cast<double>(m.offset) * degreesPerStep) + " <Enter> ";
  keys += "<Space> A 100 <Enter> 4 <Enter> 40 <Enter> " + std::to_string(m.divisions) + " <Enter> A N ";
  for (int i = 1; i < m.divisions; ++i) keys += "<Space> ";
  keys += "<F2> <F10> x";

  platform::SimFaults faults;
  faults.backlashSteps = m.lash;
  faults.sensorSteps = m.halfWidth;
  faults.slipSteps = m.slip;
  faults.slipMove = m.slipMove;
  platform::SimPort port(faults);
  console::VirtualClock clock;
  platform::HeadlessFrontEnd front(platform::parseKeyScript(keys), home.path / "snaps", &clock);
  console::Console console(clock, front, nullptr);
  jobs::JobRecord record(home.path);
  {
    talverno::Session session(
        console, port, home.path, [] { return std::int16_t{0}; }, &port);
    session.jobs = &record;
    runScreens(session, Screen(startUp));
  }
  record.end("exit");

  Verdict v;
  const long amount = m.half ? 1 : 2;  // half steps a step
  v.slippedSteps = std::labs(port.slippedHalfSteps()) / amount;
  std::vector<fs::path> jobs;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home.path / "lavori", ec)) jobs.push_back(e.path());
  if (jobs.size() != 1) {
    v.noRun = true;  // stopped before its run (lost steps while positioning, a failed search)
    return v;
  }
  std::ifstream csv(jobs[0] / "job.csv");
  long points = 0, proved = 0;
  for (std::string line; std::getline(csv, line);) {
    if (line.rfind("\"lost steps\",", 0) == 0) {
      v.lost = true;
      const std::vector<std::string> f = [&] {
        std::vector<std::string> out;
        std::istringstream in(line);
        for (std::string s; std::getline(in, s, ',');) out.push_back(s);
        return out;
      }();
      if (f.size() > 2 && !f[2].empty()) v.count = std::labs(std::stol(f[2]));
    } else if (line.rfind("\"sensor check\",", 0) == 0) {
      v.unchecked = line.find("every pass") == std::string::npos;
    } else if (line.rfind("\"proved\",", 0) == 0) {
      proved = std::stol(line.substr(9));
    } else if (!line.empty() && std::isdigit(static_cast<unsigned char>(line[0]))) {
      ++points;
    }
  }
  v.proved = points > 0 && proved >= points;
  if (v.unchecked) return v;
  if (v.slippedSteps > m.tolerance && !v.lost)
    v.problem = "a loss of " + std::to_string(v.slippedSteps) + " steps was missed";
  else if (v.slippedSteps == 0 && v.lost)
    v.problem = "a false alarm";
  else if (v.lost && v.count && *v.count != v.slippedSteps)
    v.problem = "the count said " + std::to_string(*v.count) + " for " + std::to_string(v.slippedSteps) + " missed";
  else if (v.slippedSteps > m.tolerance && v.proved)
    v.problem = "the sheet certified every point after a loss";
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--replay") {
    const auto seed = std::strtoull(argv[2], nullptr, 10);
    const Machine m = draw(seed);
    const Verdict v = runOne(m);
    std::cout << m.describe() << "\n" << (v.problem.empty() ? "as it must be" : v.problem) << "\n";
    return v.problem.empty() ? 0 : 1;
  }
  const double seconds = argc > 1 ? std::strtod(argv[1], nullptr) : 60;
  std::random_device entropy;
  std::mt19937_64 seeds((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy());
  long sessions = 0, clean = 0, falseAlarms = 0, beyond = 0, caught = 0, counted = 0, exact = 0, missed = 0,
       missedTakeUpHigh = 0, within = 0, offStart = 0, takeUpHigh = 0, noRun = 0, unchecked = 0, problems = 0;
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() < seconds) {
    const std::uint64_t seed = seeds();
    const Machine m = draw(seed);
    const Verdict v = runOne(m);
    ++sessions;
    offStart += m.offset > 0;
    takeUpHigh += m.takeUp > m.lash;
    if (v.noRun || v.unchecked) {
      noRun += v.noRun;
      unchecked += v.unchecked;
    } else if (v.slippedSteps == 0) {
      ++clean;
      falseAlarms += v.lost;
    } else if (v.slippedSteps <= m.tolerance) {
      ++within;
    } else {
      ++beyond;
      caught += v.lost;
      counted += v.lost && v.count.has_value();
      exact += v.lost && v.count && *v.count == v.slippedSteps;
      missed += !v.lost;
      missedTakeUpHigh += !v.lost && m.takeUp > m.lash;
    }
    if (!v.problem.empty()) {
      ++problems;
      std::cout << "seed " << seed << ": " << m.describe() << ": " << v.problem << "\n";
    }
  }
  std::cout << sessions << " sessions (" << offStart << " started off the reference, " << takeUpHigh
            << " with a take-up above the real lash); " << noRun << " stopped before their run, " << unchecked
            << " run without a reference; of the rest: " << clean << " clean, " << falseAlarms << " false alarms; "
            << within << " losses within the tolerance; " << beyond << " beyond it: " << caught << " caught, "
            << counted << " with a count, " << exact << " of them exact, " << missed << " missed (" << missedTakeUpHigh
            << " with a take-up above the real lash); " << problems << " went wrong\n";
  return problems == 0 ? 0 : 1;
}
