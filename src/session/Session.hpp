// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Everything that lives across screens. There are no globals: the screens
// receive the session and nothing else.
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/MachineConfig.hpp"
#include "config/MachineSettings.hpp"
#include "console/Console.hpp"
#include "console/HelpPager.hpp"
#include "console/Key.hpp"
#include "console/KeyInput.hpp"
#include "division/DivisionJob.hpp"
#include "division/DivisionPlan.hpp"
#include "division/JobLog.hpp"
#include "division/ManualRunState.hpp"
#include "division/RunPlan.hpp"
#include "drive/DriveScale.hpp"
#include "motion/Motion.hpp"
#include "reducer/GearTrain.hpp"
#include "session/Screen.hpp"
#include "session/TrapPolicy.hpp"

namespace talverno {

// How the start-up finds the printer port's address (0 for none).
using PortDiscovery = std::function<std::int16_t()>;

struct Session {
  // `board`: the simulated board behind the device, or none.
  Session(console::Console& c, PortDevice& device, std::filesystem::path workDirectory, PortDiscovery discovery,
          SimulatedBoard* board = nullptr)
      : console(c),
        keys(c),
        pager(c, keys),
        motion(c, device, board),
        workDir(std::move(workDirectory)),
        discoverPort(discovery) {}
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  console::Console& console;
  console::KeyInput keys;
  console::HelpPager pager;
  MachineConfig config;
  Motion motion;  // the physical move: steps, lash, ramp, the board's other lines, the one position
  DriveScale scale;
  DivisionJob job;
  GearTrain train;
  ManualRunState manual;
  DivisionMode divisionMode = DivisionMode::Whole;  // --divisions, for the whole run
  DivisionMode jobMode = DivisionMode::Whole;       // the job's: --divisions, or the nearest step chosen for it
  std::vector<std::int64_t> programIncrements;      // a program's increments (angle units); none for equal divisions
  std::string programText;                          // the program's line as typed (CP437)
  int automaticPoint = 0;                           // the automatic run's point reached, for F2
  long runOrigin = 0;                               // the motion's position at the run's reference
  bool runMoveCut = false;                          // the run's last move was cut short (F2, the stop key)
  JobLog* jobs = nullptr;                           // the job record, or none (--no-job-log)
  bool jobToStart = false;                          // set by the input screens: the next run is a new job
  int manualPointsStored = 0;                       // the manual run's points recorded so far
  // The points of the job in hand a check of the reference sensor has
  // proved: a check found right during the move to a point proves the
  // points before it (a step lost before them would have shown).
  struct PointTrust {
    std::vector<int> made;  // the numbers of the points reached, in order
    std::size_t trusted = 0;
    long checksAtLastPoint = 0;
    // `onReference`: the point stands on the sensor's reference, which the
    // search or the move's end proved.
    void reached(int number, long checks, bool onReference) {
      if (checks != checksAtLastPoint) trusted = made.size();
      checksAtLastPoint = checks;
      made.push_back(number);
      if (onReference) trusted = made.size();
    }
    // Steps found lost now: a check right since the last point proves it too.
    std::size_t trustedNow(long checks) const { return checks != checksAtLastPoint ? made.size() : trusted; }
  } trust;
  std::filesystem::path workDir;  // stands for c:\talverno
  PortDiscovery discoverPort;
  // Locks the work directory, found at `folder`: its place, or the folder a
  // first run sets up under a name of its own before it is put in place.
  // Called before anything is written there; may end the program (another
  // instance holds it).
  std::function<void(const std::filesystem::path& folder)> lockWorkDirectory;
  std::int16_t portAddress = 0;  // the port's data register address, shown on the calibration screen; 0 for none
  std::string boardName;         // the port as the title names it ("grbl /dev/ttyUSB0")
  std::string fatalMessage;      // printed on standard error once the front end is gone
  MachineSettings settings;      // NAME.ini beside the configuration: backlash, approach, ramp
  std::vector<std::string> standardErrorNotes;                   // said once each on standard error at the end
  std::vector<std::string> settingsRefusals;                     // the last load's refused settings, for its summary
  std::array<ScreenBody, console::kTrapKeyCount> trapTargets{};  // where each trap leads
  // The screens' own state across screens: what they have shown and keep
  // for each other, beside the machine's state above.
  struct ScreenState {
    const char* name = "";              // the screen entered last, for messages
    std::int16_t modeChoiceShown = 0;   // the mode choice is up: its help returns there
    std::optional<long> angleHelpZero;  // positioning's readout zero, kept across G's help
    bool recordFailureShown = false;    // the record's failure was said on a run screen
  } screen;

  // The points of the automatic run of the job in hand.
  RunPlan runPlan() const {
    return programIncrements.empty() ? RunPlan::equal(jobMode, scale.stepsPerTurn, job.divisionCount)
                                     : RunPlan::program(jobMode, scale.stepsPerTurn, programIncrements);
  }

  // Shorthands for the screens.
  console::TextScreen& text() { return console.text; }
  console::DrawingView& drawing() { return console.drawing; }
  // Sets the traps as the policy says: a key turned on leads to its target
  // from now on. A key turned on without a target is a fault of the program
  // (std::logic_error naming the screen).
  void applyTraps(const TrapPolicy& policy);
  // Where a fired trap leads; std::logic_error naming the screen when the
  // key was enabled without a target.
  Screen trapTarget(console::TrapKey key) const;
  // The job record's start, from the configuration and the job (once per run).
  void startJobRecord(bool automatic);
  // The record's calls (the screens say a failure: screens/flow/RunRecord.hpp).
  void recordPoint(const JobPoint& point) {
    trust.reached(point.number, motion.lines().checksPassed(), motion.lines().atReference());
    if (!jobs) return;
    jobs->point(point);
    jobs->proved(trust.trusted);
  }
  void recordMoveStart(int pointNumber, long steps) {
    if (!jobs) return;
    jobs->proved(trust.trustedNow(motion.lines().checksPassed()));
    jobs->moveStarted(pointNumber, steps);
  }
  void endJobRecord(const std::string& how) {
    if (!jobs) return;
    jobs->proved(trust.trustedNow(motion.lines().checksPassed()));
    jobs->end(how);
  }
  // The side positioning and the manual run finish from.
  Direction approach() const {
    return settings.approach == ApproachSide::Clockwise ? Direction::Clockwise : Direction::CounterClockwise;
  }
};

}  // namespace talverno
