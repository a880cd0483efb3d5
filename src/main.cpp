// SPDX-License-Identifier: GPL-2.0-or-later
// TALVERNO: options, the choice of front end and port, then the screens.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "CommandLine.hpp"
#include "console/Console.hpp"
#include "console/ExitStatus.hpp"
#include "console/Translate.hpp"
#include "console/VirtualClock.hpp"
#include "devices/PortChoice.hpp"
#include "devices/SimPort.hpp"
#include "frontends/FrontEndChoice.hpp"
#include "frontends/headless/HeadlessFrontEnd.hpp"
#include "host/Clocks.hpp"
#include "host/EventLogFile.hpp"
#include "host/InstanceLock.hpp"
#include "host/Language.hpp"
#include "host/RealTimeMoves.hpp"
#include "host/WorkDirectoryPath.hpp"
#include "jobs/JobRecord.hpp"
#include "screens/flow/FlowLoop.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"
#include "tools/GrblCheck.hpp"
#include "tools/LatencyTest.hpp"
#include "tools/PortCheck.hpp"

namespace {

// Every message on standard error starts with the program's name.
std::string plainMessage(const std::string& what) {
  return what.rfind("talverno:", 0) == 0 ? what : "talverno: " + what;
}

// The key script's text; a missing, unreadable or non-regular file is an error.
std::string readKeyScript(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec))
    throw std::runtime_error("talverno: the key script " + path + " is not a readable file.");
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  if (!in || in.bad()) throw std::runtime_error("talverno: cannot read the key script " + path + ".");
  return ss.str();
}

// Snapshots must be writable before the run starts, not fail half-way.
void checkSnapDirectory(const std::string& dir) {
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);  // a missing folder is made, as the snapshots would
  std::string probe = (std::filesystem::path(dir) / ".talverno-probe-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0)
    throw std::runtime_error("talverno: cannot write snapshots in " + dir + ": " + std::strerror(errno) +
                             ". Give --snap-dir a writable folder.");
  close(fd);
  unlink(probe.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace talverno;
  // A setuid or setgid copy would write files and open the display with its
  // owner's rights for whoever runs it: refused before anything is touched.
  if (getuid() != geteuid() || getgid() != getegid()) {
    std::cerr << "talverno: this copy is installed setuid or setgid, which would let any user write files with its "
                 "owner's rights; it does not run so. Remove the bit (chmod u-s,g-s) and grant the port instead: "
                 "the group lp for ppdev (adduser USER lp), or cap_sys_rawio for io: (setcap cap_sys_rawio+ep).\n";
    return exitCode(ExitStatus::PortUnusable);
  }
  // A write to a closed pipe or socket is an error of that write, never the
  // end of the program.
  signal(SIGPIPE, SIG_IGN);
  int status = exitCode(ExitStatus::Done);
  auto options = parseCommandLine(argc, argv, status);
  if (!options) return status;

  if (options->latencyTestSeconds > 0)
    return platform::runLatencyTest(options->latencyTestSeconds, std::cout, isatty(STDOUT_FILENO) == 1);
  // The screens', the sheet's and the job listing's language.
  try {
    const platform::Language language =
        options->language.empty()
            ? platform::languageFromEnvironment([](const char* name) { return std::getenv(name); })
            : *platform::parseLanguage(options->language);
    platform::useLanguage(language, platform::localeDirectory());
  } catch (const std::exception& e) {
    std::cerr << "talverno: " << e.what() << "\n";
    if (!options->language.empty())
      return exitCode(ExitStatus::Usage);  // asked for: refused; from the environment: Italian
  }
  std::filesystem::path workDirectory;
  try {
    workDirectory = platform::workDirectoryPath();
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return exitCode(ExitStatus::FirstRunFailed);  // no work directory can be made anywhere
  }
  if (options->listJobs) return jobs::listJobs(workDirectory, std::cout, std::cerr);
  if (!options->jobSheet.empty()) return jobs::writeSheet(workDirectory, options->jobSheet, std::cout, std::cerr);

  // One program at a time on the work directory and on a port without a
  // claim of its own, before anything is read, written or moved. A work
  // directory not made yet is locked by the first-run set-up
  // (session.lockWorkDirectory below).
  // A lock file that cannot be made (a read-only folder) leaves that one
  // unguarded, said on standard error.
  platform::InstanceLock workLock, portLock;
  auto lock = [](platform::InstanceLock& into, const std::filesystem::path& file, const std::string& what) {
    try {
      into = platform::InstanceLock(file, what);
    } catch (const platform::InstanceBusy&) {
      throw;
    } catch (const std::exception& e) {
      std::cerr << e.what() << " A second TALVERNO on " << what << " would not be stopped.\n";
    }
  };
  try {
    std::error_code ec;
    if (std::filesystem::is_directory(workDirectory, ec))
      lock(workLock, workDirectory, "the work directory " + workDirectory.string());
    if (const auto file = platform::portLockFile(options->port); !file.empty())
      lock(portLock, file, "the port " + options->port);
  } catch (const platform::InstanceBusy& e) {
    std::cerr << e.what() << "\n";
    return exitCode(ExitStatus::InstanceBusy);
  }

  // A grbl board's check talks to the firmware itself, not to a port of bytes.
  if (options->portTest) {
    try {
      if (const auto grbl = platform::parseGrblSpec(options->port))
        return platform::checkGrblBoard(*grbl, std::cout, std::cerr);
    } catch (const std::exception& e) {
      std::cerr << e.what() << "\n";
      return exitCode(ExitStatus::Usage);
    }
  }

  std::unique_ptr<platform::EventLogFile> log;
  std::unique_ptr<platform::PortChoice> port;
  try {
    if (!options->log.empty()) log = std::make_unique<platform::EventLogFile>(options->log);
    port = std::make_unique<platform::PortChoice>(platform::choosePort(options->port));
  } catch (const platform::PortUnavailable& e) {
    std::cerr << plainMessage(e.what()) << "\n";
    return exitCode(ExitStatus::PortUnusable);
  } catch (const std::exception& e) {
    std::cerr << plainMessage(e.what()) << "\n";
    return exitCode(ExitStatus::Usage);
  }

  if (!port->notice.empty()) std::cerr << port->notice << "\n";
  if (options->portTest) return platform::checkBoard(*port->device, port->board, port->name, std::cout);
  const std::string title =
      "TALVERNO \u2014 " + std::string(console::tr(port->name.c_str()));  // the device in use, always in sight

  std::string frontendName = options->frontend.empty() ? platform::defaultFrontEnd() : options->frontend;
  if (frontendName.empty()) {
    std::cerr << "talverno: no display and no terminal to show the program on. Run it from a terminal, "
                 "on a desktop, or with --frontend=headless --keys=FILE.\n";
    return exitCode(ExitStatus::Usage);
  }

  platform::RealClock realClock;
  console::VirtualClock virtualClock;
  const bool useVirtual = frontendName == "headless" && options->clock == "virtual";
  console::Clock& clock = useVirtual ? static_cast<console::Clock&>(virtualClock) : realClock;

  std::unique_ptr<console::FrontEnd> frontEnd;
  try {
    if (frontendName == "headless") {
      std::string script;
      if (!options->keys.empty()) script = readKeyScript(options->keys);
      checkSnapDirectory(options->snapDir);
      auto headless = std::make_unique<platform::HeadlessFrontEnd>(platform::parseKeyScript(script), options->snapDir,
                                                                   useVirtual ? &virtualClock : nullptr);
      // The script's inputs drive the simulated board's lines.
      if (SimulatedBoard* board = port->board)
        headless->setInputSink([board](const std::string& line, bool level) { board->setInput(line, level); });
      frontEnd = std::move(headless);
    } else {
      try {
        frontEnd = platform::makeInteractiveFrontEnd(frontendName, title);
      } catch (const std::exception&) {
        // A display that cannot be opened: the terminal, unless the window was asked for.
        if (!options->frontend.empty() || frontendName != "window" || !isatty(0) || !isatty(1)) throw;
        frontEnd = platform::makeInteractiveFrontEnd("terminal", title);
      }
    }
  } catch (const std::exception& e) {
    std::cerr << plainMessage(e.what()) << "\n";
    return exitCode(ExitStatus::Usage);
  }

  console::Console console(clock, *frontEnd, log.get());
  platform::RealTimeMoves realTime;  // on the real clock only: virtual time has nothing to be late for
  if (!useVirtual) console.setMovePriority(&realTime);
  // A job cut by a crash or a power cut is named before anything else.
  jobs::reportCutJobs(workDirectory, std::cerr);
  std::unique_ptr<jobs::JobRecord> jobRecord;
  if (options->jobLog) jobRecord = std::make_unique<jobs::JobRecord>(workDirectory);
  Session session(console, *port->device, workDirectory, port->discovery, port->board);
  session.boardName = port->name;
  session.divisionMode = options->divisions;
  session.jobs = jobRecord.get();
  // A work directory not there at launch is locked by the first-run set-up
  // before it writes anything: two first starts never both run.
  session.lockWorkDirectory = [&](const std::filesystem::path& folder) {
    if (workLock.holds(folder)) return;
    try {
      workLock = platform::InstanceLock(folder, "the work directory " + workDirectory.string());
    } catch (const platform::InstanceBusy& e) {
      throw console::ProgramEnd{exitCode(ExitStatus::InstanceBusy), e.what()};
    } catch (const std::exception& e) {
      session.standardErrorNotes.push_back(std::string(e.what()) +
                                           " A second TALVERNO on the work directory would not be stopped.");
    }
  };
  try {
    status = runScreens(session, Screen(startUp));
  } catch (const std::exception& e) {
    try {
      session.motion.allOutputsOff();
    } catch (const console::RuntimeFailure& lost) {
      std::cerr << "talverno: " << lost.what() << "\n";
    }
    console.log("exit " + std::to_string(exitCode(ExitStatus::InternalError)));
    frontEnd.reset();
    std::cerr << "talverno: internal error: " << e.what() << "\nPlease report it with the steps that led to it.\n";
    return exitCode(ExitStatus::InternalError);
  }
  // Every output the settings drove is left inactive, however the program
  // ended; a board that cannot be told (a firmware lost) is said after the
  // screens are gone.
  std::string leaving;
  try {
    session.motion.allOutputsOff();
  } catch (const console::RuntimeFailure& e) {
    leaving = std::string("talverno: ") + e.what();
  }
  console.log("exit " + std::to_string(status));
  frontEnd.reset();  // restores the terminal before any message
  if (!session.fatalMessage.empty()) std::cerr << session.fatalMessage << "\n";
  if (!leaving.empty()) std::cerr << leaving << "\n";
  for (const std::string& note : session.standardErrorNotes) std::cerr << note << "\n";
  if (!realTime.advice().empty()) std::cerr << realTime.advice() << "\n";
  if (jobRecord) {
    jobRecord->end("exit");  // a run still open when the program ends
    if (!jobRecord->warning().empty()) std::cerr << jobRecord->warning() << "\n";
  }
  if (log && !log->failure().empty()) {
    std::cerr << "talverno: the event log " << options->log << " could not be written (" << log->failure()
              << "); its events are lost. Give --log a file on a disk with room.\n";
    if (status == exitCode(ExitStatus::Done)) status = exitCode(ExitStatus::Usage);
  }
  return status;
}
