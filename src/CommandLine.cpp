// SPDX-License-Identifier: GPL-2.0-or-later
#include "CommandLine.hpp"

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "console/ExitStatus.hpp"

namespace talverno {
namespace {

// Turns the argument list into an Options in one pass of getopt_long, then applies the rules that
// tie options to each other once the whole line has been read. Help and version print their text
// and end the parse where they stand; a bad option goes through one refusal helper. Both ways give
// back an empty optional with the exit status set, while a good line gives the filled Options and
// leaves the status untouched. Port names, file names and folders are stored as typed, not opened
// or checked here.
const char* kUsage =
    "Usage: talverno [OPTION]...\n"
    "Computer-controlled dividing head for a stepper motor on an L297/L298 board.\n\n"
    "  --frontend=window|terminal|headless   force a front end (default: window when\n"
    "                          a display is available, else terminal)\n"
    "  --port=DEVICE           the port device: auto (the first parallel port that\n"
    "                          opens, else simulated; the default), sim,\n"
    "                          ppdev[:DEV], io:ADDRESS, gpio:CHIP:EN,DIR,HALF,CLK,\n"
    "                          grbl:DEV[,baud=N] (grbl 1.1 on an Arduino makes\n"
    "                          the steps);\n"
    "                          the simulated board with a lagging table, missed\n"
    "                          steps or a wider sensor:\n"
    "                          sim:backlash=STEPS,slip=STEPS@MOVE,sensor=STEPS\n"
    "  --keys=FILE       headless: the key script\n"
    "  --snap-dir=DIR    headless: where snapshots go (default: .)\n"
    "  --log=FILE        write the event log\n"
    "  --clock=virtual|real   headless: virtual time (default) or the real clock\n"
    "  --divisions=whole|nearest   automatic division: only counts of whole steps\n"
    "                        per division (default), or any count, each point at\n"
    "                        the step nearest its exact angle\n"
    "  --port-test[=DEVICE]  check the board: each of its four lines alone, then one\n"
    "                        slow revolution each way (DEVICE as for --port)\n"
    "  --latency-test[=SECONDS]  measure this machine's step timing (default 30 s)\n"
    "                        and say which delays it keeps; no port written\n"
    "  --jobs            list the recorded jobs (lavori/ in the work directory)\n"
    "  --job-sheet=JOB   write a job's printable sheet.pdf and print its path\n"
    "  --no-job-log      record no job this run\n"
    "  --lang=it|en      the language of the screens (default: from LANGUAGE,\n"
    "                    LC_ALL, LC_MESSAGES or LANG; Italian when none names one)\n"
    "  -h, --help        this help\n"
    "  -V, --version     the version and the licence\n\n"
    "The work directory is $TALVERNO_HOME, else $XDG_DATA_HOME/talverno,\n"
    "else ~/.local/share/talverno.\n\n"
    "Exit status: 0 after the closing title; 1 when the first-run set-up fails;\n"
    "2 for a bad option or a bad key script, snapshot folder or event log, and\n"
    "when there is neither a display nor a usable terminal (TERM unset or\n"
    "unknown);\n"
    "3 when a headless key script ran out while the program waited for a key;\n"
    "4 when the port device (a parallel port, GPIO lines, or grbl on a serial\n"
    "port) exists but cannot be used (the message says why and how to fix it;\n"
    "--port=sim runs without it);\n"
    "5 when another TALVERNO holds the work directory or the port (it names\n"
    "the process);\n"
    "128 + N after signal N.\n\n"
    "The manual page, 'man talverno', tells more: the key scripts, the port\n"
    "devices and how to set up a parallel port.\n";

// Used as a printf format: the %s takes the revision text, so a literal percent sign added here
// would have to be doubled.
const char* kVersion = "talverno " TALVERNO_VERSION
                       "%s\n"
                       "Copyright (C) 2026 the TALVERNO developers.\n"
                       "License GPL-2.0-or-later: GNU GPL version 2 or later <https://gnu.org/licenses/gpl.html>.\n"
                       "This is free software: you are free to change and redistribute it.\n"
                       "There is NO WARRANTY, to the extent permitted by law.\n";

// Callers write "return refuse(...), std::nullopt": the comma runs the message and sets the status
// first, then drops the returned number and yields the empty optional.
int refuse(int& status, const std::string& why) {
  std::cerr << "talverno: " << why << "\nTry 'talverno --help'.\n";
  status = exitCode(ExitStatus::Usage);
  return status;
}

}  // namespace

std::optional<Options> parseCommandLine(int argc, char** argv, int& status) {
  enum {
    // Numbering starts above any character code, so these values cannot collide with 'h', 'V', or
    // the ':' and '?' that getopt_long returns for errors.
    kFrontend = 256,
    kPort,
    kKeys,
    kSnapDir,
    kLog,
    kClock,
    kDivisions,
    kPortTest,
    kJobs,
    kJobSheet,
    kNoJobLog,
    kLatencyTest,
    kLang
  };
  // With a null flag pointer, getopt_long returns the last column, which the switch below tests.
  // An optional value counts only when joined by '=': in "--port-test sim" the word sim is a stray
  // argument and is refused after the loop. The row of zeros ends the table.
  static const option longOptions[] = {
      {"frontend", required_argument, nullptr, kFrontend},
      {"port", required_argument, nullptr, kPort},
      {"keys", required_argument, nullptr, kKeys},
      {"snap-dir", required_argument, nullptr, kSnapDir},
      {"log", required_argument, nullptr, kLog},
      {"clock", required_argument, nullptr, kClock},
      {"divisions", required_argument, nullptr, kDivisions},
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {"port-test", optional_argument, nullptr, kPortTest},
      {"jobs", no_argument, nullptr, kJobs},
      {"job-sheet", required_argument, nullptr, kJobSheet},
      {"no-job-log", no_argument, nullptr, kNoJobLog},
      {"latency-test", optional_argument, nullptr, kLatencyTest},
      {"lang", required_argument, nullptr, kLang},
      {nullptr, 0, nullptr, 0},
  };
  Options o;
  opterr = 0;  // the messages are ours
  // getopt keeps its place in a global, so the scan is set to start at the first argument even if
  // something in the process used it before.
  optind = 1;
  while (true) {
    int longIndex = -1;
    // The leading colon makes a missing value come back as ':' instead of '?', which lets the two
    // errors have their own messages.
    const int c = getopt_long(argc, argv, ":hV", longOptions, &longIndex);
    if (c == -1) break;
    // optarg is null when an option came without a value, and a string cannot be built from null.
    // An absent value and an empty one, as in "--port-test=", therefore look the same below.
    const std::string value = optarg ? optarg : "";
    switch (c) {
      case 'h':
        std::cout << kUsage;
        status = exitCode(ExitStatus::Done);
        return std::nullopt;
      case 'V':
        std::printf(kVersion, TALVERNO_REVISION[0] ? " (" TALVERNO_REVISION ")" : "");
        status = exitCode(ExitStatus::Done);
        return std::nullopt;
      case kFrontend:
        o.frontend = value;
        break;
      case kPort:
        o.port = value;
        break;
      case kKeys:
        o.keys = value;
        break;
      case kSnapDir:
        o.snapDir = value;
        break;
      case kLog:
        o.log = value;
        break;
      case kClock:
        o.clock = value;
        // "--clock=virtual" leaves the same text as the default, so this flag is what tells the
        // check after the loop that the option was typed.
        o.clockGiven = true;
        break;
      case kJobs:
        o.listJobs = true;
        break;
      case kJobSheet:
        // getopt_long accepts "--job-sheet=" as having a value; stored, it would look as if no
        // sheet had been asked for.
        if (value.empty())
          return refuse(status, "--job-sheet needs the name of a job ('talverno --jobs' lists them)."), std::nullopt;
        o.jobSheet = value;
        break;
      case kNoJobLog:
        o.jobLog = false;
        break;
      case kLang:
        if (value != "it" && value != "en") return refuse(status, "--lang must be it or en."), std::nullopt;
        o.language = value;
        break;
      case kPortTest:
        o.portTest = true;
        // Shares the field with --port, so the later of the two wins; without a value, a device
        // given earlier stays.
        if (!value.empty()) o.port = value;
        break;
      case kLatencyTest: {
        // Set before the value is looked at: a bare --latency-test keeps 30, and 0 stays the mark
        // of a test not asked for.
        o.latencyTestSeconds = 30;
        if (value.empty()) break;
        char* end = nullptr;
        const double s = std::strtod(value.c_str(), &end);
        // The number must use up the whole text: "10s" stops at the s and is refused, "1e3" passes
        // as 1000. Writing the range as a negated test also refuses NaN, which fails both
        // comparisons.
        if (*end || !(s > 0 && s <= 86400))
          return refuse(status, "--latency-test takes a number of seconds from more than 0 to 86400."), std::nullopt;
        o.latencyTestSeconds = s;
        break;
      }
      case kDivisions:
        if (value != "whole" && value != "nearest")
          return refuse(status, "--divisions must be whole or nearest."), std::nullopt;
        o.divisions = value == "nearest" ? DivisionMode::Nearest : DivisionMode::Whole;
        break;
      case ':':
        // A long option with its value missing has already been stepped over, so it is the
        // argument just before optind.
        return refuse(status, std::string("option '") + argv[optind - 1] + "' needs a value."), std::nullopt;
      default:
        return refuse(status,
                      std::string("unknown option '") + argv[optind - 1] + "', or a shortened one that fits several."),
               std::nullopt;
    }
  }
  // getopt_long reads options placed after a plain word too, leaving optind at the first word that
  // is no option: "talverno foo --jobs" is refused for foo.
  if (optind < argc) return refuse(status, std::string("unexpected argument '") + argv[optind] + "'."), std::nullopt;
  if (!o.frontend.empty() && o.frontend != "window" && o.frontend != "terminal" && o.frontend != "headless")
    return refuse(status, "--frontend must be window, terminal or headless."), std::nullopt;
  if (o.clock != "virtual" && o.clock != "real")
    return refuse(status, "--clock must be virtual or real."), std::nullopt;
  // Must come before the next check: --keys alone selects the headless front end and passes, while
  // --clock alone selects nothing and is refused.
  if (o.frontend.empty() && !o.keys.empty()) o.frontend = "headless";
  if (o.frontend != "headless" && (!o.keys.empty() || o.clockGiven))
    return refuse(status, "--keys and --clock are for the headless front end (--frontend=headless)."), std::nullopt;
  return o;
}

}  // namespace talverno
