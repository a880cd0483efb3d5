// SPDX-License-Identifier: GPL-2.0-or-later
// What the program costs beyond its step loop, run as a user runs it (the
// simulated port, a work directory of its own): its CPU over ten seconds at
// the start's question in each front end, beside a bare sleep of the same
// ten seconds; and a whole headless session on the real clock (three test
// revolutions), beside the bare loop making the same steps in the same run.
// `make bench` runs it after the step-timing tables.
#include <dirent.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bare_loop.hpp"
#include "host/Clocks.hpp"
#include "host/RealTimeMoves.hpp"

namespace {

namespace fs = std::filesystem;
using namespace talverno;

constexpr double kIdleSeconds = 10;
constexpr double kSettleSeconds = 3;  // the start's blank second and first screen, before the idle is timed

// CPU seconds a process's threads have used: the scheduler's own count where
// the kernel shows it, else the clock ticks of /proc/PID/stat.
double processCpuSeconds(pid_t pid) {
  const fs::path proc = "/proc/" + std::to_string(pid);
  double total = 0;
  bool counted = false;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator(proc / "task", ec)) {
    std::ifstream in(task.path() / "sched");
    for (std::string line; std::getline(in, line);)
      if (line.rfind("se.sum_exec_runtime", 0) == 0) {
        total += std::atof(line.substr(line.find(':') + 1).c_str()) / 1000;
        counted = true;
      }
  }
  if (counted) return total;
  std::ifstream in(proc / "stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::vector<std::string> f;
  for (std::string x; fields >> x;) f.push_back(x);
  if (f.size() < 13) return -1;
  return (std::atof(f[11].c_str()) + std::atof(f[12].c_str())) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A fresh work directory (made by the program's first start) under a
// temporary folder, removed with it.
struct WorkDirectory {
  fs::path folder;
  WorkDirectory() {
    std::string t = (fs::temp_directory_path() / "talverno-bench-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("cannot make a temporary folder");
    folder = t;
  }
  ~WorkDirectory() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  fs::path home() const { return folder / "home"; }
};

// The program with `options`, in a terminal of its own (a pseudo-terminal of
// 80x30 whose output is read and dropped) when `inTerminal`.
struct Program {
  platform::RealClock clock;  // from just before the program starts
  pid_t pid = -1;
  int terminal = -1;
  Program(const WorkDirectory& work, const std::vector<std::string>& options, bool inTerminal) {
    std::vector<std::string> args{TALVERNO_BINARY};
    args.insert(args.end(), options.begin(), options.end());
    winsize size{};
    size.ws_row = 30;
    size.ws_col = 80;
    std::fflush(stdout);  // nothing printed twice by the child
    pid = inTerminal ? forkpty(&terminal, nullptr, nullptr, &size) : fork();
    if (pid < 0) throw std::runtime_error("cannot start the program");
    if (pid == 0) {
      setenv("TALVERNO_HOME", work.home().c_str(), 1);
      if (inTerminal) setenv("TERM", "xterm-256color", 1);  // the bench's own terminal, whatever it runs in
      if (!inTerminal) {
        std::freopen("/dev/null", "w", stdout);
        std::freopen("/dev/null", "w", stderr);
      }
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }
  // Waits `seconds`, reading the terminal's output meanwhile.
  void wait(double seconds) {
    const double until = clock.now() + seconds;
    for (double now = clock.now(); now < until; now = clock.now()) {
      if (terminal < 0) {
        clock.sleepUntil(until);
        continue;
      }
      pollfd p{terminal, POLLIN, 0};
      if (poll(&p, 1, static_cast<int>((until - now) * 1000) + 1) > 0) {
        char drop[4096];
        if (read(terminal, drop, sizeof drop) <= 0) usleep(10000);
      }
    }
  }
  // Its status and CPU seconds once it has ended (-1 when it did not).
  double end(bool stop, int& status) {
    if (stop) kill(pid, SIGTERM);
    rusage u{};
    for (double until = clock.now() + 120; clock.now() < until;) {
      if (wait4(pid, &status, WNOHANG, &u) == pid) {
        if (terminal >= 0) close(terminal);
        return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
               static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
      }
      wait(0.01);
    }
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
};

// Ten seconds at the start's question: the program's CPU over them.
// A headless program is given a key script whose one key comes long after.
void idleRow(const char* name, std::vector<std::string> options, bool inTerminal, double bareSleepCpu) {
  WorkDirectory work;
  if (options.front() == "--frontend=headless") {
    const fs::path keys = work.folder / "keys.txt";
    std::ofstream(keys) << "<wait 60> x\n";
    options.push_back("--keys=" + keys.string());
    options.push_back("--snap-dir=" + work.folder.string());
  }
  Program p(work, options, inTerminal);
  p.wait(kSettleSeconds);
  const double before = processCpuSeconds(p.pid);
  p.wait(kIdleSeconds);
  const double after = processCpuSeconds(p.pid);
  int status = 0;
  p.end(true, status);
  const bool stopped = (WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) ||
                       (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM);
  if (before < 0 || after < 0 || !stopped) {
    std::printf("| at the start's question, %.0f s | %s | (the program ended before the time was up) | | |\n",
                kIdleSeconds, name);
    return;
  }
  std::printf("| at the start's question, %.0f s | %s | %.4f s | %.3f%% | a bare sleep: %.4f s |\n", kIdleSeconds, name,
              after - before, (after - before) / kIdleSeconds * 100, bareSleepCpu);
  std::fflush(stdout);
}

// The steps a session made, and their half period, from its event log: the
// rising clock edges (bit 3) of the port bytes.
struct StepsMade {
  long steps = 0;
  double halfPeriod = 0;
};
StepsMade stepsIn(const fs::path& log) {
  std::ifstream in(log);
  StepsMade made;
  std::vector<double> rises;
  int last = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream f(line);
    double t = 0;
    std::string event;
    int byte = 0;
    if (!(f >> t >> event) || event != "port" || !(f >> byte)) continue;
    if ((byte & 8) && !(last & 8)) rises.push_back(t);
    last = byte;
  }
  made.steps = static_cast<long>(rises.size());
  std::vector<double> periods;
  for (std::size_t i = 1; i < rises.size(); ++i) periods.push_back(rises[i] - rises[i - 1]);
  if (!periods.empty()) {
    std::nth_element(periods.begin(), periods.begin() + static_cast<long>(periods.size() / 2), periods.end());
    made.halfPeriod = periods[periods.size() / 2] / 2;
  }
  return made;
}

// Three test revolutions from the start to the closing title, headless on the
// real clock, beside the bare loop making as many steps at the same delay
// (under SCHED_FIFO where the program's moves may use it).
void sessionRow() {
  WorkDirectory work;
  const fs::path keys = work.folder / "keys.txt", log = work.folder / "events.log";
  std::ofstream(keys) << "S 2 T N T N T N <F10> x\n";
  Program p(work,
            {"--frontend=headless", "--clock=real", "--port=sim", "--keys=" + keys.string(), "--log=" + log.string(),
             "--snap-dir=" + work.folder.string()},
            false);
  int status = 0;
  const double cpu = p.end(false, status);
  const double seconds = p.clock.now();
  const StepsMade made = stepsIn(log);
  if (cpu < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || made.steps == 0) {
    std::printf(
        "| three test revolutions, the whole session | headless, real clock | (the session did not end as "
        "planned) | | |\n");
    return;
  }
  platform::RealClock clock;
  const bench::Figures bare =
      bench::bareLoop(clock, platform::realTimePriorityAllowed() > 0, static_cast<float>(2 * made.halfPeriod),
                      static_cast<int>(2 * made.steps));
  std::printf(
      "| three test revolutions, the whole session (%ld steps at 1/%.0f s, %.1f s) | headless, real clock | %.3f s "
      "| %.3f%% | the bare loop, the same steps: %.3f s (%.2f times) |\n",
      made.steps, 1 / (2 * made.halfPeriod), seconds, cpu, cpu / seconds * 100, bare.cpuSeconds,
      cpu / std::max(bare.cpuSeconds, 1e-6));
}

}  // namespace

int main() {
  std::printf("\n| what | front end | CPU | share of a core | beside |\n|---|---|---|---|---|\n");
  // The same ten seconds slept by this process, beside each.
  const double cpu0 = bench::cpuSeconds();
  usleep(static_cast<useconds_t>(kIdleSeconds * 1e6));
  const double bareSleep = bench::cpuSeconds() - cpu0;
  idleRow("headless, real clock", {"--frontend=headless", "--clock=real", "--port=sim"}, false, bareSleep);
  const char* display = std::getenv("DISPLAY");
  if (display && *display)
    idleRow("window", {"--frontend=window", "--port=sim"}, false, bareSleep);
  else
    std::printf("| at the start's question | window | (no display: set DISPLAY, for example under Xvfb) | | |\n");
  idleRow("terminal", {"--frontend=terminal", "--port=sim"}, true, bareSleep);
  sessionRow();
  return 0;
}
