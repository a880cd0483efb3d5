// TALVERNO: options, the choice of front end and port, then the screens.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "console/Console.hpp"
#include "flow/FlowLoop.hpp"
#include "session/Screens.hpp"
#include "session/Session.hpp"
#include "platform/Clocks.hpp"
#include "platform/EventLogFile.hpp"
#include "platform/FrontEndChoice.hpp"
#include "platform/PortChoice.hpp"
#include "platform/WorkDirectoryPath.hpp"
#include "platform/headless/HeadlessFrontEnd.hpp"

namespace {

struct Options {
  std::string frontend;  // "" = choose
  std::string port = "auto";
  std::string keys, snapDir = ".", log, clock = "virtual";
  bool clockGiven = false;
  talverno::DivisionMode divisions = talverno::DivisionMode::Whole;
};

const char* kUsage =
    "Usage: talverno [OPTION]...\n"
    "Computer-controlled dividing head for a stepper motor on an L297/L298 board.\n\n"
    "  --frontend=window|terminal|headless   force a front end (default: window when\n"
    "                                        a display is available, else terminal)\n"
    "  --port=auto|sim|ppdev[:DEVICE]|io:ADDRESS|gpio:CHIP:EN,DIR,HALF,CLK\n"
    "                                        the port device (default auto: the first\n"
    "                                        parallel port that opens, else simulated)\n"
    "  --keys=FILE       headless: the key script\n"
    "  --snap-dir=DIR    headless: where snapshots go (default: .)\n"
    "  --log=FILE        write the event log\n"
    "  --clock=virtual|real   headless: virtual time (default) or the real clock\n"
    "  --divisions=whole|nearest   automatic division: only counts of whole steps per\n"
    "                        division (default), or any count, each point at the\n"
    "                        step nearest its exact angle\n"
    "  --help, --version\n\n"
    "The work directory is $TALVERNO_HOME, else $XDG_DATA_HOME/talverno,\n"
    "else ~/.local/share/talverno.\n";

std::optional<Options> parseOptions(int argc, char** argv, int& status) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](const char* name) -> std::optional<std::string> {
      std::string prefix = std::string(name) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      return std::nullopt;
    };
    if (a == "--help") { std::cout << kUsage; status = 0; return std::nullopt; }
    if (a == "--version") { std::cout << "talverno " TALVERNO_VERSION "\n"; status = 0; return std::nullopt; }
    if (auto v = value("--frontend")) o.frontend = *v;
    else if (auto p = value("--port")) o.port = *p;
    else if (auto k = value("--keys")) o.keys = *k;
    else if (auto d = value("--snap-dir")) o.snapDir = *d;
    else if (auto l = value("--log")) o.log = *l;
    else if (auto c = value("--clock")) { o.clock = *c; o.clockGiven = true; }
    else if (auto dv = value("--divisions")) {
      if (*dv != "whole" && *dv != "nearest") {
        std::cerr << "talverno: --divisions must be whole or nearest.\n";
        status = 2;
        return std::nullopt;
      }
      o.divisions = *dv == "nearest" ? talverno::DivisionMode::Nearest : talverno::DivisionMode::Whole;
    }
    else {
      std::cerr << "talverno: unknown option '" << a << "'. Try 'talverno --help'.\n";
      status = 2;
      return std::nullopt;
    }
  }
  if (!o.frontend.empty() && o.frontend != "window" && o.frontend != "terminal" && o.frontend != "headless") {
    std::cerr << "talverno: --frontend must be window, terminal or headless.\n";
    status = 2;
    return std::nullopt;
  }
  if (o.clock != "virtual" && o.clock != "real") {
    std::cerr << "talverno: --clock must be virtual or real.\n";
    status = 2;
    return std::nullopt;
  }
  if (o.frontend.empty() && !o.keys.empty()) o.frontend = "headless";
  if (o.frontend != "headless" && (!o.keys.empty() || o.clockGiven)) {
    std::cerr << "talverno: --keys and --clock are for the headless front end (--frontend=headless).\n";
    status = 2;
    return std::nullopt;
  }
  return o;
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
  int status = 0;
  auto options = parseOptions(argc, argv, status);
  if (!options) return status;

  std::unique_ptr<platform::EventLogFile> log;
  std::unique_ptr<platform::PortChoice> port;
  try {
    if (!options->log.empty()) log = std::make_unique<platform::EventLogFile>(options->log);
    port = std::make_unique<platform::PortChoice>(platform::choosePort(options->port));
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }

  std::string frontendName = options->frontend.empty() ? platform::defaultFrontEnd() : options->frontend;
  if (frontendName.empty()) {
    std::cerr << "talverno: no display and no terminal to show the program on. Run it from a terminal, "
                 "on a desktop, or with --frontend=headless --keys=FILE.\n";
    return 2;
  }

  platform::RealClock realClock;
  platform::VirtualClock virtualClock;
  const bool useVirtual = frontendName == "headless" && options->clock == "virtual";
  console::Clock& clock = useVirtual ? static_cast<console::Clock&>(virtualClock) : realClock;

  std::unique_ptr<console::FrontEnd> frontEnd;
  try {
    if (frontendName == "headless") {
      std::string script;
      if (!options->keys.empty()) script = readKeyScript(options->keys);
      checkSnapDirectory(options->snapDir);
      frontEnd = std::make_unique<platform::HeadlessFrontEnd>(platform::parseKeyScript(script), options->snapDir,
                                                              useVirtual ? &virtualClock : nullptr);
    } else {
      try {
        frontEnd = platform::makeInteractiveFrontEnd(frontendName);
      } catch (const std::exception&) {
        // A display that cannot be opened: the terminal, unless the window was asked for.
        if (!options->frontend.empty() || frontendName != "window" || !isatty(0) || !isatty(1)) throw;
        frontEnd = platform::makeInteractiveFrontEnd("terminal");
      }
    }
  } catch (const std::exception& e) {
    std::cerr << e.what() << "\n";
    return 2;
  }

  console::Console console(clock, *frontEnd, log.get());
  Session session(console, *port->device, platform::workDirectoryPath(), port->discovery);
  session.divisionMode = options->divisions;
  try {
    status = runScreens(session, Screen(startUp));
  } catch (const std::exception& e) {
    console.log("exit 70");
    frontEnd.reset();
    std::cerr << "talverno: internal error: " << e.what() << "\nPlease report it with the steps that led to it.\n";
    return 70;
  }
  console.log("exit " + std::to_string(status));
  frontEnd.reset();  // restores the terminal before any message
  if (!session.fatalMessage.empty()) std::cerr << session.fatalMessage << "\n";
  if (log && !log->failure().empty()) {
    std::cerr << "talverno: the event log " << options->log << " could not be written (" << log->failure()
              << "); its events are lost. Give --log a file on a disk with room.\n";
    if (status == 0) status = 2;
  }
  return status;
}
