// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/RandomSession.hpp"

#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "console/Console.hpp"
#include "console/Cp437.hpp"
#include "console/Failure.hpp"
#include "console/Key.hpp"
#include "console/VirtualClock.hpp"
#include "devices/SimPort.hpp"
#include "division/DivisionPlan.hpp"
#include "screens/flow/FlowLoop.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

namespace fs = std::filesystem;
namespace keys = console::keys;

constexpr int kFailed = 99;      // the status a failed check ends the session with
constexpr int kClampBit = 0x20;  // d5, the clamp of the case that has one

long floorMod(long a, long m) { return ((a % m) + m) % m; }

// A number from a table field: blanks, an optional "%" mark, a signed number.
std::optional<long> fieldNumber(const std::string& field) {
  std::string t;
  for (char c : field)
    if (c != ' ' && c != '%') t += c;
  if (t.empty()) return std::nullopt;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  if (*end != '\0') return std::nullopt;
  return v;
}

// The front end of the random sessions: it reads the screen whenever the
// program waits for a key, checks the position, and answers.
class Driver : public console::FrontEnd, public console::EventLog {
 public:
  Driver(std::uint64_t seed, console::VirtualClock& clock, platform::SimPort& port, int budget)
      : rng_(seed), clock_(clock), port_(port), budget_(budget) {}

  void attach(talverno::Session& session) { session_ = &session; }
  RandomSessionOutcome outcome() const { return outcome_; }

  void record(double, std::string_view event) override {
    if (event.rfind("port ", 0) == 0) {
      // No rising clock edge while the clamp (d5, where a case sets it) holds.
      const int b = std::stoi(std::string(event.substr(5)));
      if ((b & 8) && !(lastByte_ & 8) && (b & kClampBit) && session_)
        fail(session_->console, "a step with the clamp engaged: port byte " + std::to_string(b));
      lastByte_ = b;
    }
    if (event.rfind("motor ", 0) == 0) {
      lastLogged_ = std::stol(std::string(event.substr(6)));
      moved_ = true;
    }
  }
  void beep() override {}

  void pump(console::Console& c) override {
    if (timed_ && c.now() >= timed_->first) {
      press(c, timed_->second);
      timed_.reset();
    }
  }

  void idle(console::Console& c, double deadline, console::IdleKind kind) override {
    if (kind == console::IdleKind::Key && !c.hasKey()) {
      if (!outcome_.passed) throw console::ProgramEnd{kFailed};
      if (timed_ && timed_->first <= deadline) {
        clock_.jumpTo(timed_->first);
        return;
      }
      if (queued_.empty()) decide(c, deadline);
      if (!queued_.empty()) {
        const std::string key = queued_.front();
        queued_.pop_front();
        press(c, key);
        return;
      }
    } else if (!timed_ && inRun_ && chance(0.02)) {
      // A key at a random moment of a motor move or pause.
      static const char* const during[] = {" ", "C", "P", "B", "G", "x"};
      const double at = c.now() + uniform(0, 0.4);
      const int pick = below(12);
      timed_ = {at, pick == 0 ? keys::kF1 : pick == 1 ? keys::kF2 : pick == 2 ? keys::kUp : during[pick % 6]};
    }
    double target = deadline;
    if (timed_ && timed_->first < target) target = timed_->first;
    if (std::isinf(target)) target = c.now() + 0.001;
    clock_.jumpTo(target);
  }

 private:
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng_) < p; }
  double uniform(double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng_); }
  int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  void press(console::Console& c, const std::string& key) {
    ++outcome_.keys;
    c.feedKey(key);
  }
  void queue(const std::string& key) { queued_.push_back(key); }
  void type(const std::string& text) {
    for (char ch : text) queue(std::string(1, ch));
    queue("\r");
  }

  std::string row(const console::Console& c, int r) const {
    std::string s;
    if (r > c.frame.rows) return s;
    for (int col = 1; col <= console::kColumns; ++col) s += static_cast<char>(c.frame.cell(r, col).ch);
    return s;
  }
  bool on(const console::Console& c, int r, const char* utf8) const {
    return row(c, r).find(console::cp437(utf8)) != std::string::npos;
  }
  bool anywhere(const console::Console& c, const char* utf8) const {
    for (int r = 1; r <= c.frame.rows; ++r)
      if (on(c, r, utf8)) return true;
    return false;
  }

  void fail(const console::Console& c, const std::string& what) {
    if (!outcome_.passed) return;
    outcome_.passed = false;
    std::ostringstream out;
    out << what << " (after " << outcome_.keys << " keys, at " << c.now() << " s); the screen:\n";
    for (int r = 1; r <= c.frame.rows; ++r) {
      const std::string text = console::utf8FromCp437(row(c, r));
      if (text.find_first_not_of(' ') != std::string::npos) out << r << ": " << text << "\n";
    }
    outcome_.failure = out.str();
  }

  // The motor's steps from the run's reference, in the configured mode.
  long stepsFromReference(const console::Console& c) {
    const long halfSteps = workpiece() - reference_;
    if (halfStepMode(session_->config)) return halfSteps;
    if (halfSteps % 2 != 0) fail(c, "a full-step motor stands on a half step");
    return halfSteps / 2;
  }

  void checkFigure(const console::Console& c, long shownCounterClockwise, const char* where) {
    ++outcome_.checks;
    const long turn = session_->scale.stepsPerTurn;
    const long real = stepsFromReference(c);
    if (floorMod(real - shownCounterClockwise, turn) != 0)
      fail(c, std::string(where) + ": the screen says " + std::to_string(shownCounterClockwise) +
                  " steps from the reference, the motor is at " + std::to_string(real) + " (a turn is " +
                  std::to_string(turn) + ")");
    if (moved_ && lastLogged_ != port_.positionHalfSteps())
      fail(c, "the event log's last motor position is " + std::to_string(lastLogged_) + ", the board's " +
                  std::to_string(port_.positionHalfSteps()));
  }

  // The automatic run's last table row: a point row whose next row is blank.
  void checkAutomatic(const console::Console& c) {
    for (int r = 3; r <= 53; ++r) {
      const std::string text = row(c, r), next = row(c, r == 53 ? 3 : r + 1);
      const auto number = fieldNumber(text.substr(2, 3));
      // A count too wide for its field runs on past it, "%" in front.
      const std::size_t digits = text.find_first_not_of(' ', 69);
      const auto steps = digits > 72 ? std::nullopt : fieldNumber(text.substr(69, text.find(' ', digits) - 69));
      if (!number || !steps || next.substr(0, 74) != std::string(74, ' ')) continue;
      lastPoint_ = *number;
      const long sign = session_->job.clockwise ? -1 : 1;
      checkFigure(c, sign * *steps, "automatic run");
      return;
    }
    fail(c, "no last row in the points table");
  }

  void checkManual(const console::Console& c) {
    const auto steps = fieldNumber(row(c, 2).substr(64, 4));
    if (!steps) return fail(c, "no step count on the manual position line");
    checkFigure(c, *steps, "manual run");
  }

  // After the completion: on a division, and after the last point back at
  // the reference by whole turns.
  void checkCompletion(const console::Console& c) {
    ++outcome_.checks;
    const DivisionJob& job = session_->job;
    const long turn = session_->scale.stepsPerTurn;
    const long division = stepsPerDivision(session_->scale.stepsPerTurn, job.divisionCount);
    const long real = stepsFromReference(c) * (job.clockwise ? -1 : 1);
    if (sawLastPoint_ && floorMod(real, turn) != 0)
      fail(c, "the completion after the last point left the workpiece " + std::to_string(floorMod(real, turn)) +
                  " steps from its reference");
    const RunPlan plan = session_->runPlan();
    if (plan.isProgram()) {
      bool onPoint = false;
      for (int k = 0; k <= plan.points(); ++k) onPoint = onPoint || floorMod(real - plan.pointSteps(k), turn) == 0;
      if (!onPoint)
        fail(c, "the completion left the workpiece off the program's points: " + std::to_string(real) + " steps");
    } else if (division > 0 && floorMod(real, turn) % division != 0) {
      fail(c, "the completion left the workpiece between two divisions: " + std::to_string(real) + " steps");
    }
  }

  // Where the program must think the workpiece is, in half steps: with the
  // lash taken up, the table's place had it missed no step; without, the
  // motor's (the program cannot know a lash it was not told).
  long workpiece() const {
    const auto table = port_.tableHalfSteps();
    if (session_->motion.lashSteps() > 0 && table) return *table + port_.slippedHalfSteps();
    return port_.positionHalfSteps();
  }

  void startRun(bool automatic) {
    reference_ = workpiece();
    automaticRun_ = automatic;
    sawLastPoint_ = false;
    runOnReference_ = session_->motion.lines().referenceKnown() && session_->motion.lines().atReference();
    slippedAtRun_ = port_.slippedHalfSteps();
    slipSeen_ = false;
  }

  // What to answer on the screen shown.
  void decide(console::Console& c, double deadline) {
    if (exitSent_) {
      if (!std::isinf(deadline)) return;  // the closing title runs out
      return fail(c, "F10 did not end the program");
    }
    // An entry open holds F10 until it ends: answered before anything else.
    if (on(c, 57, "Vai al punto")) {
      // G's point: mostly one of the run's, sometimes one past the last.
      return type(std::to_string(1 + below(session_->runPlan().points() + 1)));
    }
    if (on(c, 28, "Vai all'angolo")) {
      static const char* const angles[] = {"90", "-45", "+12d30m", "300", "0", "7 30 15", "x"};
      return type(angles[below(7)]);
    }
    const bool automaticRunShown = on(c, 1, "N°Punto");
    const bool manualRunShown = on(c, 1, "X Coord") && on(c, 53, "< Memorizza la Posizione >");
    inRun_ = false;
    // Out of keys: F10 where it acts; elsewhere the session goes on to such a screen.
    if (outcome_.keys >= budget_) {
      // Counted from the first screen seen out of keys: keys typed during a
      // long move may have taken the count far past the budget already.
      if (keysAtBudget_ < 0) keysAtBudget_ = outcome_.keys;
      if (outcome_.keys > keysAtBudget_ + 2000) return fail(c, "the session found no screen where F10 acts");
      if (automaticRunShown || manualRunShown || on(c, 27, "< Posizionamento Fine >") ||
          anywhere(c, "TERMINE PROGRAMMA !") || anywhere(c, "Vuoi configurare il sistema")) {
        if (automaticRunShown) checkAutomatic(c);
        if (manualRunShown) checkManual(c);
        exitSent_ = true;
        return queue(keys::kF10);
      }
    }
    if (on(c, 7, "ATTENZIONE IL FILE DI CONFIGURAZIONE E'INESISTENTE")) return fail(c, "the error screen");
    if (anywhere(c, "ATTENZIONE ! PASSI PERSI")) {
      if (port_.slippedHalfSteps() == 0) return fail(c, "steps lost on a board that loses none");
      ++outcome_.lostSteps;
      if (automaticRun_ && runOnReference_ && port_.slippedHalfSteps() != slippedAtRun_)
        ++outcome_.slipsInRunsOnTheReference;
      slipSeen_ = true;
      return queue(chance(0.7) ? "R" : keys::kEsc);
    }
    if (anywhere(c, "Vuoi configurare il sistema")) return queue("N");
    if (on(c, 18, " Sei sicuro ?")) return queue("S");
    if (on(c, 17, "Nome del file di configurazione")) return type("m");
    if (on(c, 3, "IL FILE DI CONFIGURAZIONE E' STATO LETTO")) return queue("x");
    if (anywhere(c, "Seleziona 1 - 3")) return queue(keys::kEsc);
    if (anywhere(c, "CONFIGURAZIONE NON UTILIZZABILE")) return queue("x");
    if (anywhere(c, "GUIDA") || anywhere(c, "Pagina ")) return queue(chance(0.1) ? keys::kF1 : "x");
    if (on(c, 2, "DIVISIONI POSSIBILI")) return queue("x");
    if (on(c, 27, "< Posizionamento Fine >")) return positioning();
    if (on(c, 7, "VUOI IL FUNZIONAMENTO AUTOMATICO O MANUALE")) {
      const int pick = below(20);
      return queue(pick < 7 ? "A" : pick < 11 ? "P" : pick < 18 ? "M" : pick == 18 ? keys::kF1 : keys::kEsc);
    }
    if (on(c, 2, "PROGRAMMA DI ANGOLI DIVERSI")) {
      if (c.frame.cursorRow == 8) return type("");  // not saved
      if (anywhere(c, "USARE QUESTO PROGRAMMA")) return queue("S");
      if (c.frame.cursorRow == 13) {
        // Whole steps on some machines, the nearest step on others; closed
        // turns, open ones, and now and then one refused.
        static const char* const programs[] = {"90 x3", "30 x4 45 60x2", "120 x3", "7.5 x8 45", "45 90 x2", "400"};
        return type(programs[below(6)]);
      }
      return inputs(c, true);
    }
    if (on(c, 2, "FUNZIONAMENTO AUTOMATICO")) return inputs(c, true);
    if (on(c, 2, "FUNZIONAMENTO MANUALE")) return inputs(c, false);
    if (automaticRunShown) {
      inRun_ = true;
      checkAutomatic(c);
      const bool last = anywhere(c, "SEQUENZA DIVISIONI TERMINATA");
      sawLastPoint_ = last;
      const int pick = below(100);
      if (last) return queue(pick < 80 ? keys::kF2 : pick < 90 ? " " : "C");
      return queue(pick < 42   ? " "
                   : pick < 50 ? "B"
                   : pick < 60 ? "G"
                   : pick < 65 ? "C"
                   : pick < 70 ? "P"
                   : pick < 80 ? keys::kF1
                   : pick < 90 ? keys::kF2
                   : pick < 93 ? keys::kEsc
                               : "x");
    }
    if (manualRunShown) {
      inRun_ = true;
      checkManual(c);
      const int pick = below(100);
      if (pick < 60) {
        const std::string arrow = chance(0.5) ? keys::kUp : keys::kDown;
        for (int i = 1 + below(12); i > 0; --i) queue(arrow);
        return;
      }
      return queue(pick < 75 ? " " : pick < 80 ? "C" : pick < 85 ? keys::kF1 : pick < 95 ? keys::kF2 : keys::kEsc);
    }
    if (anywhere(c, "TERMINE PROGRAMMA !")) {
      // A run started on the sensor's reference, the table slipped during
      // it, and the completion came back to the reference: the sensor said so.
      if (automaticRun_ && !completionChecked_ && sawLastPoint_ && runOnReference_ && !slipSeen_ &&
          port_.slippedHalfSteps() != slippedAtRun_)
        return fail(c, "the table missed " + std::to_string(port_.slippedHalfSteps() - slippedAtRun_) +
                           " half steps in a run and came back to the reference unnoticed");
      if (automaticRun_ && !completionChecked_) checkCompletion(c);
      completionChecked_ = true;
      return queue(chance(0.8) ? "R" : keys::kEsc);
    }
    fail(c, "a screen the random session does not know");
  }

  void positioning() {
    completionChecked_ = false;
    const int pick = below(100);
    if (pick < 50) {
      const std::string arrow = chance(0.5) ? keys::kUp : keys::kDown;
      for (int i = 1 + below(5); i > 0; --i) queue(arrow);
      return;
    }
    // R finds the reference where the settings name a sensor (and does
    // nothing elsewhere): often where there is one, so that runs start on it.
    const int r = session_->motion.lines().hasSensor() ? 20 : 4;
    queue(pick < 84 - r ? " " : pick < 84 ? "R" : pick < 89 ? "G" : pick < 96 ? keys::kF1 : keys::kEsc);
  }

  // The input screens: the warnings, the question in hand, or the entry
  // whose prompt holds the cursor.
  void inputs(const console::Console& c, bool automatic) {
    if (anywhere(c, "CONTINUARE ? ( S / N )")) return queue(chance(0.8) ? "S" : "N");
    if (anywhere(c, "< Premere un tasto per continuare >")) return queue("x");
    if (anywhere(c, "Nessuna divisione possibile")) return queue(keys::kEsc);
    if (anywhere(c, "Vuoi modificare i parametri")) {
      const int pick = below(20);
      if (pick < 17) {
        startRun(automatic);
        return queue("N");
      }
      return queue(pick < 19 ? "S" : keys::kEsc);
    }
    if (automatic && on(c, 17, "ROTAZIONE ORARIA O ANTIORARIA")) return queue(chance(0.5) ? "O" : "A");
    const int r = c.frame.cursorRow - (automatic ? 0 : -1);  // the manual prompts stand a row higher
    if (r == 10) return type("100");
    if (r == 11) return type(chance(0.5) ? "1" : chance(0.5) ? "4" : "30");
    if (r == 12) return type(chance(0.7) ? "40" : "20");
    if (automatic && c.frame.cursorRow == 15) return type(divisionCount(c));
    queue("x");
  }

  // Mostly a count from the possible-divisions list, sometimes any.
  std::string divisionCount(const console::Console& c) {
    std::vector<long> listed;
    std::string text = row(c, 7).substr(26) + " " + row(c, 8) + " " + row(c, 9);
    std::istringstream in(text);
    for (long n; in >> n;) listed.push_back(n);
    if (!listed.empty() && chance(0.8)) {
      // Small counts keep the moves long, large ones the runs long: both matter.
      const std::size_t i = chance(0.5)
                                ? static_cast<std::size_t>(below(std::min<int>(4, static_cast<int>(listed.size()))))
                                : static_cast<std::size_t>(below(static_cast<int>(listed.size())));
      return std::to_string(listed[i]);
    }
    return std::to_string(2 + below(40));
  }

  std::mt19937_64 rng_;
  console::VirtualClock& clock_;
  platform::SimPort& port_;
  talverno::Session* session_ = nullptr;
  int budget_;
  long keysAtBudget_ = -1;
  RandomSessionOutcome outcome_;
  std::deque<std::string> queued_;
  std::optional<std::pair<double, std::string>> timed_;
  long reference_ = 0;
  long lastLogged_ = 0;
  int lastByte_ = 0;
  long lastPoint_ = 0;
  bool moved_ = false;
  bool inRun_ = false;
  bool automaticRun_ = false;
  bool sawLastPoint_ = false;
  bool completionChecked_ = false;
  bool exitSent_ = false;
  bool runOnReference_ = false;
  long slippedAtRun_ = 0;
  bool slipSeen_ = false;
};

struct TempHome {
  fs::path path;
  TempHome() {
    std::string t = (fs::temp_directory_path() / "talverno-random-XXXXXX").string();
    path = mkdtemp(t.data());
  }
  ~TempHome() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

}  // namespace

const std::vector<PositionCase>& positionCases() {
  static const std::vector<PositionCase> cases = [] {
    std::vector<PositionCase> out;
    for (const char* mode : {"passo intero", "mezzo passo"})
      for (double ratio : {1.0, 2.5, 30.0, 90.0, 0.5, 49.0 / 24.0}) {
        std::ostringstream name;
        name << "48 steps, " << mode << ", ratio " << ratio;
        out.push_back({name.str(), tavFile("m.tav", " BIPOLARE ", 48, mode, 0.03125,
                                           ratio >= 1 ? "riduzione " : "moltiplicazione ", ratio)});
      }
    // A 90:1 worm under a 200-step motor at half step: 36000 steps a turn.
    out.push_back({"200 steps, mezzo passo, ratio 90",
                   tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 90)});
    out.push_back({"48 steps, passo intero, ratio 2.5, a clamp and a done output",
                   tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 2.5),
                   "clamp_output = d5\nclamp_settle_seconds = 0.2\ndone_output = d4\ndone_pulse_seconds = 0.1\n"});
    out.push_back({"48 steps, passo intero, ratio 5, reference sensor",
                   tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 5),
                   "index_input = ack\n"});
    // Sensors of some width, both approaches, the lash taken up or not
    // (1.5 degrees a step on the small table, 0.01 on the worm).
    const std::string small = tavFile("m.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 5);
    const std::string worm = tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.03125, "riduzione ", 90);
    struct Sensed {
      const char* name;
      bool onWorm;
      const char* ini;
      long backlash, sensor, slip;
    };
    const Sensed sensed[] = {
        {"sensor 41 steps, cw, tolerance 0.5, lash 3 taken up", false,
         "index_input = ack\napproach = cw\nindex_tolerance_degrees = 0.5\nbacklash_degrees = 4.5\n", 3, 20, 0},
        {"sensor 41 steps, lash 10 not taken up, ramped", false,
         "index_input = ack\nramp_start_seconds = 0.1\nramp_steps = 8\n", 10, 20, 0},
        {"sensor 3 steps, tolerance 0.5, lash 3 not taken up", false,
         "index_input = ack\nindex_tolerance_degrees = 0.5\n", 3, 1, 0},
        {"worm, sensor 401 steps, cw, lash 10 taken up", true,
         "index_input = ack\napproach = cw\nbacklash_degrees = 0.1\n", 10, 200, 0},
        {"worm, sensor 41 steps, tolerance 0.5, lash 3 not taken up", true,
         "index_input = ack\nindex_tolerance_degrees = 0.5\n", 3, 20, 0},
        {"sensor 3 steps, 3 steps missed in move 6", false, "index_input = ack\n", 0, 1, 3},
        {"sensor 41 steps, cw, lash 3 taken up, ramped, 3 steps missed in move 9", false,
         "index_input = ack\napproach = cw\nbacklash_degrees = 4.5\nramp_start_seconds = 0.1\nramp_steps = 8\n", 3, 20,
         3},
        {"worm, sensor 401 steps, tolerance 0.5, lash 10 not taken up, 51 steps missed in move 7", true,
         "index_input = ack\nindex_tolerance_degrees = 0.5\n", 10, 200, 51},
    };
    int slipMove = 5;
    for (const Sensed& c : sensed) {
      PositionCase p{c.name, c.onWorm ? worm : small, c.ini, c.backlash, c.sensor};
      if (c.slip > 0) {
        p.simSlipSteps = c.slip;
        p.simSlipMove = ++slipMove;
      }
      out.push_back(p);
    }
    return out;
  }();
  return cases;
}

RandomSessionOutcome runRandomSession(std::uint64_t seed, const PositionCase& machine, int keyBudget) {
  TempHome home;
  std::ofstream(home.path / "m.tav", std::ios::binary) << machine.tavBytes;
  if (!machine.iniBytes.empty()) std::ofstream(home.path / "m.ini", std::ios::binary) << machine.iniBytes;
  console::VirtualClock clock;
  platform::SimFaults faults;
  if (machine.simBacklash >= 0) faults.backlashSteps = machine.simBacklash;
  faults.sensorSteps = machine.simSensor;
  faults.slipSteps = machine.simSlipSteps;
  faults.slipMove = machine.simSlipMove;
  platform::SimPort port(faults);
  Driver driver(seed, clock, port, keyBudget);
  console::Console console(clock, driver, &driver);
  talverno::Session session(console, port, home.path, [] { return std::int16_t{0}; });
  driver.attach(session);
  runScreens(session, Screen(startUp));
  RandomSessionOutcome o = driver.outcome();
  o.slipped = port.slippedHalfSteps() != 0;
  return o;
}

}  // namespace talverno::testing
