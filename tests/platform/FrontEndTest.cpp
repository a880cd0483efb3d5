// SPDX-License-Identifier: GPL-2.0-or-later
// The real window under Xvfb and the real terminal under tmux, driven with
// real key events and compared with the headless snapshots.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "support/SessionRunner.hpp"
#include "support/Xvfb.hpp"

namespace talverno::testing {
namespace {

// Runs a shell command for the test's set-up; its status where it matters.
int shell(const std::string& command) { return std::system(command.c_str()); }

namespace fs = std::filesystem;

std::string capture(const std::string& cmd) {
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

void sleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The share of pixels of a window screenshot that differ from the headless
// picture, the screenshot scaled back to the picture's height.
double mismatch(const Png& shot, const Png& headless) {
  if (shot.width != 640 || headless.width != 640) return 1.0;
  long differing = 0, total = 0;
  for (int y = 0; y < headless.height; ++y) {
    const int sy = static_cast<int>((y + 0.5) * shot.height / headless.height);
    for (int x = 0; x < 640; ++x) {
      ++total;
      const auto* a = &shot.rgb[static_cast<std::size_t>((sy * shot.width + x) * 3)];
      const auto* b = &headless.rgb[static_cast<std::size_t>((y * 640 + x) * 3)];
      differing += a[0] != b[0] || a[1] != b[1] || a[2] != b[2];
    }
  }
  return static_cast<double>(differing) / static_cast<double>(total);
}

// m.tav: a 90:1 table in half steps at 1/8 s, whose half turn (18,000
// steps) takes over half an hour: a move that is surely under way.
void putSlowTable(const Session& s) {
  s.putFile("m.tav", tavFile("m.tav", " BIPOLARE ", 200, "mezzo passo", 0.125, "riduzione ", 90));
}

TEST(WindowFrontEnd, ShowsWhatTheHeadlessSnapshotsShow) {
  // The same screens headless, as reference pictures.
  Session headless;
  headless.run("<snap intro> S <snap menu> <Esc> N prova <Enter> S x <snap pos>");

  Xvfb x;
  ASSERT_TRUE(x.ready()) << "Xvfb did not start (make deps installs xvfb)";
  Session s;
  const std::string env =
      "DISPLAY=" + x.display() + " SDL_AUDIODRIVER=dummy TALVERNO_HOME='" + s.home().string() + "' ";
  const std::string log = (s.dir() / "window.log").string();
  shell(env + "'" TALVERNO_BINARY "' --frontend=window --port=sim --log='" + log + "' >/dev/null 2>&1 & echo $! > '" +
        (s.dir() / "pid").string() + "'");
  const std::string id = capture(env + "timeout 20 xdotool search --sync --name '^TALVERNO' 2>/dev/null | head -1");
  ASSERT_FALSE(id.empty()) << "no window titled TALVERNO";
  // The title names the device in use.
  EXPECT_EQ(capture(env + "xdotool getwindowname " + id), "TALVERNO \u2014 motore simulato\n");
  const std::string window = id.substr(0, id.find('\n'));
  auto shotMatches = [&](const std::string& snap) {
    const Png want = headless.png(snap);
    double best = 1.0;
    for (int attempt = 0; attempt < 40 && best > 0.002; ++attempt) {
      sleepMs(150);
      const std::string file = (s.dir() / ("shot-" + snap + ".png")).string();
      shell(env + "import -window " + window + " -depth 8 PNG24:'" + file + "' 2>/dev/null");
      try {
        best = std::min(best, mismatch(readPng(file), want));
      } catch (const std::exception&) {
      }
    }
    return best;
  };
  auto key = [&](const std::string& keys) { shell(env + "xdotool key --window " + window + " " + keys); };
  EXPECT_LT(shotMatches("intro"), 0.002);
  key("s");
  EXPECT_LT(shotMatches("menu"), 0.002);
  key("Escape");
  sleepMs(1200);  // the start-up count again
  key("n p r o v a Return s x");
  EXPECT_LT(shotMatches("pos"), 0.002);  // the graphics display, 640x480
  // Made larger, but not twice as large: still scale 1, centred, black round it.
  shell(env + "xdotool windowmove " + window + " 0 0 windowsize " + window + " 1000 700");  // all of it on the screen
  sleepMs(600);
  const std::string file = (s.dir() / "shot-resized.png").string();
  shell(env + "import -window " + window + " -depth 8 PNG24:'" + file + "' 2>/dev/null");
  const Png shot = readPng(file);
  ASSERT_GT(shot.width, 640) << "the window was not made larger";
  ASSERT_LT(shot.width, 1280);
  ASSERT_LT(shot.height, 960);
  const int left = (shot.width - 640) / 2, top = (shot.height - 480) / 2;
  Png inner;
  inner.width = 640;
  inner.height = 480;
  int borderLit = 0;
  for (int py = 0; py < shot.height; ++py)
    for (int px0 = 0; px0 < shot.width; ++px0) {
      const bool inside = px0 >= left && px0 < left + 640 && py >= top && py < top + 480;
      const unsigned char* px = &shot.rgb[static_cast<std::size_t>((py * shot.width + px0) * 3)];
      if (inside)
        inner.rgb.insert(inner.rgb.end(), px, px + 3);
      else
        borderLit += px[0] || px[1] || px[2];
    }
  EXPECT_EQ(borderLit, 0);                                 // black borders
  EXPECT_LT(mismatch(inner, headless.png("pos")), 0.002);  // the picture at a whole factor, unstretched
  // F11 and Alt+Enter switch the whole screen on and off; neither is a key
  // of the program (Alt+Enter is not Enter). Xvfb runs no window manager:
  // the window itself covers the screen, and goes back where it stood.
  const auto geometry = [&] { return capture(env + "xdotool getwindowgeometry " + window + " | tail -n +2"); };
  const std::string before = geometry();
  key("F11");
  sleepMs(300);
  EXPECT_EQ(geometry(), "  Position: 0,0 (screen: 0)\n  Geometry: 1024x768\n");
  key("alt+Return");
  sleepMs(300);
  EXPECT_EQ(geometry(), before);
  key("F11 alt+Return");
  key("F10 x");
  sleepMs(500);
  std::ifstream in(log);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_NE(ss.str().find("exit 0"), std::string::npos) << ss.str();
  EXPECT_EQ(ss.str().find("key Enter", ss.str().find("key x")), std::string::npos) << ss.str();
}

// The pid of the program whose command line holds a marker (its log path).
pid_t programWith(const std::string& marker) {
  for (const auto& e : fs::directory_iterator("/proc")) {
    std::ifstream comm(e.path() / "comm");
    std::string name;
    if (!(comm >> name) || name != "talverno") continue;
    std::stringstream cmd;
    cmd << std::ifstream(e.path() / "cmdline").rdbuf();
    if (cmd.str().find(marker) != std::string::npos) return static_cast<pid_t>(std::stol(e.path().filename().string()));
  }
  return -1;
}

std::string waitForExit(const std::string& log) {
  std::string text;
  for (int i = 0; i < 50 && text.find("exit") == std::string::npos; ++i) {
    sleepMs(100);
    std::stringstream ss;
    ss << std::ifstream(log).rdbuf();
    text = ss.str();
  }
  return text;
}

TEST(WindowFrontEnd, ATerminationSignalEndsTheProgramAtOnceWithItsStatus) {
  // Every ending signal in the middle of a move ends the window as it ends
  // the terminal: at once, status 128 + N, the port released.
  Xvfb x;
  ASSERT_TRUE(x.ready());
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
    Session s;
    putSlowTable(s);
    const std::string env =
        "DISPLAY=" + x.display() + " SDL_AUDIODRIVER=dummy TALVERNO_HOME='" + s.home().string() + "' ";
    const std::string log = (s.dir() / "window.log").string();
    // On a parallel port seen through the ppdev stand-in: the port is released on the way out.
#ifdef __SANITIZE_ADDRESS__
    const std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 ";
#else
    const std::string asan;
#endif
    const std::string ppdev = (s.dir() / "ppdev.txt").string();
    shell(env + asan + "LD_PRELOAD='" TALVERNO_PPDEV_SHIM "' TALVERNO_SHIM_LOG='" + ppdev +
          "' '" TALVERNO_BINARY "' --frontend=window --port=ppdev:/dev/parport0 --log='" + log + "' >/dev/null 2>&1 &");
    const std::string window =
        capture(env + "timeout 20 xdotool search --sync --name '^TALVERNO' 2>/dev/null | head -1");
    ASSERT_FALSE(window.empty());
    sleepMs(1500);  // past the start-up's second
    // The slow table's half turn.
    for (const char* keys : {"n", "m Return", "s", "x", "g", "1 8 0 Return"}) {
      shell(env + "xdotool key --window " + window.substr(0, window.size() - 1) + " " + keys);
      sleepMs(200);
    }
    for (int waited = 0; waited < 20000 && std::atoi(capture("grep -c ' port ' '" + log + "'").c_str()) < 4;
         waited += 100)
      sleepMs(100);
    const pid_t pid = programWith(log);
    ASSERT_GT(pid, 0);
    const auto sent = std::chrono::steady_clock::now();
    kill(pid, sig);
    const std::string text = waitForExit(log);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    EXPECT_NE(text.find("exit " + std::to_string(128 + sig)), std::string::npos) << sig << "\n" << text;
    EXPECT_EQ(text.find("trap F10"), std::string::npos);                          // no closing title
    EXPECT_NE(text.find(" port 5\n"), std::string::npos) << sig << "\n" << text;  // stepping when it came
    EXPECT_LT(took, 1.0) << sig;
    for (int i = 0; i < 100 && kill(pid, 0) == 0; ++i) sleepMs(20);  // the port is released after the log's last line
    const std::string calls = capture("tail -n 2 '" + ppdev + "' | cut -d' ' -f2-");
    EXPECT_EQ(calls, "PPRELEASE\nclose\n") << sig;
  }
}

// CPU seconds (user and system) a process has used so far.
double cpuSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i)
    if (i >= 14) ticks += std::stol(field);
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// CPU seconds a process's main thread (where the program waits) has run
// so far, to the nanosecond: the scheduler's own count, not the clock
// ticks, and not the sanitizers' threads of their own.
double mainThreadSeconds(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  stat >> ns;
  return ns / 1e9;
}

// Waiting for a key with the cursor blinking, the window costs next to
// nothing, even on Xvfb's software rasteriser.
TEST(WindowFrontEnd, WaitingForAKeyUsesAtMostOnePercentOfACore) {
  Xvfb x;
  ASSERT_TRUE(x.ready());
  Session s;
  const std::string log = (s.dir() / "idle.log").string();
  const std::string env =
      "DISPLAY=" + x.display() + " SDL_AUDIODRIVER=dummy TALVERNO_HOME='" + s.home().string() + "' ";
  shell(env + "'" TALVERNO_BINARY "' --frontend=window --port=sim --log='" + log + "' >/dev/null 2>&1 &");
  ASSERT_FALSE(capture(env + "timeout 20 xdotool search --sync --name '^TALVERNO' 2>/dev/null").empty());
  const pid_t pid = programWith(log);
  ASSERT_GT(pid, 0);
  sleepMs(2500);  // past the start-up's second of counting, at the intro's question
  const double before = cpuSeconds(pid);
  sleepMs(10000);
  const double used = cpuSeconds(pid) - before;
  kill(pid, SIGTERM);
  waitForExit(log);
  EXPECT_LE(used, 0.10) << used << " CPU seconds in 10 s";
}

// Headless on the real clock, the start-up's second and a wait for the
// script's next key are slept, not spun: the whole session costs next to
// nothing.
TEST(HeadlessFrontEnd, OnTheRealClockAWaitSleeps) {
  Session s;
  const std::string log = (s.dir() / "idle.log").string();
  s.putFile("k.txt", "<snap asking> <wait 6> <F10> x");
  shell("TALVERNO_HOME='" + s.home().string() + "' '" TALVERNO_BINARY "' --frontend=headless --clock=real --keys='" +
        (s.home() / "k.txt").string() + "' --snap-dir='" + s.dir().string() + "' --port=sim --log='" + log +
        "' >/dev/null 2>&1 &");
  pid_t pid = -1;
  for (int i = 0; i < 50 && pid < 0; ++i, sleepMs(20)) pid = programWith(log);
  ASSERT_GT(pid, 0);
  // At the intro's question, the start-up (its second slept too) and the
  // first run's set-up done.
  for (int i = 0; i < 300 && !fs::exists(s.dir() / "asking.txt"); ++i) sleepMs(20);
  ASSERT_TRUE(fs::exists(s.dir() / "asking.txt"));
  sleepMs(100);
  const double before = mainThreadSeconds(pid);
  sleepMs(4000);
  const double used = mainThreadSeconds(pid) - before;
  EXPECT_NE(waitForExit(log).find("exit 0"), std::string::npos);
  EXPECT_LE(used, 0.008) << used << " CPU seconds in 4 s";
}

class Tmux {
 public:
  explicit Tmux(const std::string& command, int rows = 25, int columns = 80) {
    name_ = "talverno-test-" + std::to_string(getpid()) + "-" + std::to_string(reinterpret_cast<std::uintptr_t>(this));
    // A server of its own on its own socket: never the user's tmux, never another run's.
    socket_ = (std::filesystem::temp_directory_path() / (name_ + ".tmux")).string();
    // The sanitizers' settings of this test, whatever environment the tmux server started with.
    std::string sanitizers;
    for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"})
      if (const char* value = std::getenv(name)) sanitizers += std::string(name) + "=" + value + " ";
    shell(tmux() + "new-session -d -s " + name_ + " -x " + std::to_string(columns) + " -y " + std::to_string(rows) +
          " \"" + (sanitizers.empty() ? "" : "env " + sanitizers) + command + "\"");
  }
  ~Tmux() {
    shell(tmux() + "kill-server 2>/dev/null");
    std::filesystem::remove(socket_);
  }
  // The tmux command on this session's own server, in a UTF-8 locale
  // whatever the user's is (tmux shows "_" for what its locale cannot).
  std::string tmux() const { return "env LC_ALL=C.UTF-8 tmux -u -S '" + socket_ + "' "; }
  std::string pane() const { return capture(tmux() + "capture-pane -p -t " + name_); }
  std::string line(int row) const {
    std::istringstream in(pane());
    std::string l;
    for (int r = 0; r < row && std::getline(in, l);) ++r;
    return l;
  }
  void keys(const std::string& k) const { shell(tmux() + "send-keys -t " + name_ + " " + k); }
  bool waitFor(const std::string& text, int ms = 8000) const {
    for (int t = 0; t < ms; t += 100) {
      if (pane().find(text) != std::string::npos) return true;
      sleepMs(100);
    }
    return false;
  }
  const std::string& name() const { return name_; }
  std::string alternateOn() const { return capture(tmux() + "display -p -t " + name_ + " '#{alternate_on}'"); }

 private:
  std::string name_;
  std::string socket_;
};

std::string terminalCommand(const Session& s, const std::string& term = "xterm-256color") {
  return "env LANG=C.UTF-8 TERM=" + term + " TALVERNO_HOME='" + s.home().string() +
         "' '" TALVERNO_BINARY "' --frontend=terminal --port=sim --log='" + (s.dir() / "term.log").string() +
         "'; echo EXITED \\$?; sleep 30";
}

// From the start's question: m.tav loaded and the half turn asked from
// positioning, each key sent once its screen shows.
::testing::AssertionResult askHalfTurn(const Tmux& t) {
  const std::pair<const char*, const char*> steps[] = {{"Vuoi configurare", "N m Enter"},
                                                       {"Sei sicuro", "S x"},
                                                       {"Posizionamento Fine", "G"},
                                                       {"Vai all'angolo (es.", "1 8 0 Enter"}};
  for (const auto& [shown, keys] : steps) {
    if (!t.waitFor(shown)) return ::testing::AssertionFailure() << "never showed \"" << shown << "\":\n" << t.pane();
    t.keys(keys);
  }
  return ::testing::AssertionSuccess();
}

TEST(TerminalFrontEnd, RunsTheScreensAndRestoresTheTerminal) {
  Session s;
  Tmux t(terminalCommand(s));
  ASSERT_TRUE(t.waitFor("Vuoi configurare il sistema (S / N) ?")) << t.pane();
  EXPECT_EQ(t.line(19).substr(20, 37), "Vuoi configurare il sistema (S / N) ?");
  EXPECT_EQ(t.alternateOn(), "1\n");
  t.keys("S");
  ASSERT_TRUE(t.waitFor("MOTORE BIPOLARE")) << t.pane();
  EXPECT_EQ(t.line(4).substr(0, 22), "      MOTORE UNIPOLARE");
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
  t.keys("F10");
  ASSERT_TRUE(t.waitFor("TALVERNO")) << t.pane();
  t.keys("x");
  ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
  EXPECT_EQ(t.alternateOn(), "0\n");  // the terminal is back as it was
}

// During a long G the values line follows the motor: seen mid-move in the
// terminal, a step count past the start and short of the end. At 1/8 s a
// present fits a half period even under the sanitizers on a loaded machine.
TEST(TerminalFrontEnd, TheValuesLineFollowsALongMove) {
  Session s;
  putSlowTable(s);
  Tmux t(terminalCommand(s), 24);
  ASSERT_TRUE(askHalfTurn(t));
  // Polled rather than slept: a loaded machine under the sanitizers may take
  // seconds to start the move; 18,000 steps at 1/8 s take over half an hour.
  long steps = -1;
  for (int waited = 0; waited < 20000 && steps <= 20; waited += 200) {
    sleepMs(200);
    std::istringstream values(t.line(2));
    double angle = 0;
    std::string dms;
    values >> angle >> dms >> steps;
  }
  EXPECT_GT(steps, 20) << t.pane();
  EXPECT_LT(steps, 18000) << t.pane();
  t.keys("Escape");
  ASSERT_TRUE(t.waitFor("Movimento fermato")) << t.pane();
  t.keys("F10");
  t.keys("x");
  ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
}

TEST(TerminalFrontEnd, TheTitleAndALineUnderTheGridNameThePortDevice) {
  Session s;
  Tmux t(terminalCommand(s), 26);
  ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
  EXPECT_EQ(t.line(26).substr(0, 28), "TALVERNO \u2014 motore simulato");
  EXPECT_EQ(capture(t.tmux() + "display -p -t " + t.name() + " '#{pane_title}'"), "TALVERNO \u2014 motore simulato\n");
  t.keys("F10");
  t.keys("x");
  ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
}

TEST(TerminalFrontEnd, NoColourCodesUnderNoColor) {
  // The intro's question is in colour; under NO_COLOR the same screen comes
  // without a colour code, and a terminal's reverse marks what stood on colour.
  for (const bool noColour : {false, true}) {
    Session s;
    Tmux t((noColour ? "env NO_COLOR=1 " : "") + terminalCommand(s));
    ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
    const std::string codes = capture(t.tmux() + "capture-pane -e -p -t " + t.name());
    const bool coloured = codes.find("\x1b[3") != std::string::npos || codes.find("\x1b[9") != std::string::npos ||
                          codes.find(";3") != std::string::npos;
    EXPECT_EQ(coloured, !noColour) << codes;
    t.keys("F10");
    t.keys("x");
    ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
  }
}

TEST(TerminalFrontEnd, AStaleDisplayOpensTheTerminalNotAnInvisibleWindow) {
  Session s;
  // A display that does not exist, as in a re-attached SSH or tmux session.
  Tmux t("env DISPLAY=:97 SDL_AUDIODRIVER=dummy LANG=C.UTF-8 TERM=xterm-256color TALVERNO_HOME='" + s.home().string() +
         "' '" TALVERNO_BINARY "' --port=sim; echo EXITED \\$?; sleep 30");
  ASSERT_TRUE(t.waitFor("Vuoi configurare il sistema")) << t.pane();
  t.keys("F10");
  t.keys("x");
  ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
  // Asked for, the window is refused with the display named.
  const std::string out =
      capture("DISPLAY=:97 SDL_AUDIODRIVER=dummy TALVERNO_HOME='" + s.home().string() +
              "' timeout 10 '" TALVERNO_BINARY "' --frontend=window --port=sim </dev/null 2>&1; echo status $?");
  EXPECT_NE(out.find("cannot open a window on the display :97"), std::string::npos) << out;
  EXPECT_EQ(out.find("XDG_RUNTIME_DIR"), std::string::npos) << "only the program's own words:\n" << out;
  EXPECT_NE(out.find("status 2"), std::string::npos) << out;
}

TEST(TerminalFrontEnd, CtrlCEndsAndCtrlZSuspendsAsInEveryTerminalProgram) {
  Session s;
  // An interactive shell with job control, as the user has.
  const std::string run = (s.dir() / "run.sh").string();
  std::ofstream(run) << "exec env LANG=C.UTF-8 TERM=xterm-256color TALVERNO_HOME='" + s.home().string() +
                            "' '" TALVERNO_BINARY "' --frontend=terminal --port=sim\n";
  Tmux t("bash --norc --noprofile -i");
  sleepMs(300);
  t.keys("'sh " + run + "' Enter");
  ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
  t.keys("C-z");
  ASSERT_TRUE(t.waitFor("Stopped")) << t.pane();  // the shell has it as a stopped job
  EXPECT_EQ(t.alternateOn(), "0\n");              // with the terminal as it was
  t.keys("fg Enter");
  ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();  // drawn again
  t.keys("C-c");
  t.keys("'echo EXITED $?' Enter");
  ASSERT_TRUE(t.waitFor("EXITED 130")) << t.pane();
  EXPECT_EQ(t.alternateOn(), "0\n");
}

TEST(TerminalFrontEnd, WithoutAUtf8LocaleAsciiStandsInAndTheEndSaysSo) {
  Session s;
  Tmux t("env LANG=C LC_ALL=C TERM=xterm-256color TALVERNO_HOME='" + s.home().string() +
         "' '" TALVERNO_BINARY "' --frontend=terminal --port=sim; echo EXITED \\$?; sleep 30");
  ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
  EXPECT_NE(t.pane().find("Quest'ultimo puo essere mantenuto"), std::string::npos) << t.pane();  // può
  t.keys("F10");
  t.keys("x");
  ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
  EXPECT_NE(t.pane().find("UTF-8 locale"), std::string::npos) << t.pane();
}

// A locale the environment names but this machine has not installed: a
// UTF-8 one still shows every letter (the character set from C.UTF-8); any
// other is named at the end with what to do.
TEST(TerminalFrontEnd, ALocaleThatIsNotInstalledIsUtf8IfAskedElseNamed) {
  struct Case {
    const char* lang;
    bool fullCharacters;
    const char* said;
  } cases[] = {
      {"xx_YY.UTF-8", true, nullptr},
      {"xx_YY", false, "the locale xx_YY is not installed here (see locale -a)"},
  };
  for (const Case& c : cases) {
    Session s;
    Tmux t(std::string("env -u LC_ALL -u LC_CTYPE LANG=") + c.lang + " TERM=xterm-256color TALVERNO_HOME='" +
           s.home().string() + "' '" TALVERNO_BINARY "' --frontend=terminal --port=sim; echo EXITED \\$?; sleep 30");
    ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
    EXPECT_NE(
        t.pane().find(c.fullCharacters ? "Quest'ultimo può essere mantenuto" : "Quest'ultimo puo essere mantenuto"),
        std::string::npos)
        << c.lang << "\n"
        << t.pane();
    t.keys("F10");
    t.keys("x");
    ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
    if (c.said)
      EXPECT_NE(t.pane().find(c.said), std::string::npos) << t.pane();
    else
      EXPECT_EQ(t.pane().find("locale"), std::string::npos) << t.pane();
  }
}

TEST(TerminalFrontEnd, FunctionKeysAndArrowsUnderEveryCommonTerm) {
  for (const char* term : {"vt100", "linux", "xterm", "xterm-256color", "screen", "tmux-256color"}) {
    Session s;
    Tmux t(std::string("env LANG=C.UTF-8 TERM=") + term + " TALVERNO_HOME='" + s.home().string() +
               "' '" TALVERNO_BINARY "' --frontend=terminal --port=sim; echo EXITED \\$?; sleep 30",
           30);
    ASSERT_TRUE(t.waitFor("Vuoi configurare")) << term << "\n" << t.pane();
    t.keys("N p r o v a Enter");
    ASSERT_TRUE(t.waitFor("Sei sicuro")) << term << "\n" << t.pane();
    t.keys("S x");
    ASSERT_TRUE(t.waitFor("Angolo al centro")) << term << "\n" << t.pane();
    t.keys("Up");
    EXPECT_TRUE(t.waitFor("7.50")) << term << ": the up arrow\n" << t.pane();
    t.keys("F1");
    EXPECT_TRUE(t.waitFor("GUIDA POSIZIONAMENTO")) << term << ": F1\n" << t.pane();
    t.keys("x x");
    ASSERT_TRUE(t.waitFor("Angolo al centro")) << term << "\n" << t.pane();
    // F10 with its bytes apart, as over a slow link: 30 ms here, since the
    // tmux client that sends the rest can take tens of ms more to start on
    // a loaded machine, and past the program's 100 ms the Esc stands alone.
    t.keys("Escape");
    sleepMs(30);
    t.keys("'[21~'");
    EXPECT_TRUE(t.waitFor("Grazie per aver usato TALVERNO")) << term << ": F10, the closing title\n" << t.pane();
    t.keys("x");
    EXPECT_TRUE(t.waitFor("EXITED 0")) << term << "\n" << t.pane();
  }
}

// Every ending signal in the middle of a move: 128 + N, the terminal
// restored, the motor stopped.
TEST(TerminalFrontEnd, EveryEndingSignalMidMoveRestoresTheTerminal) {
  for (const int sig : {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGUSR2, SIGALRM}) {
    Session s;
    putSlowTable(s);
    Tmux t(terminalCommand(s));
    ASSERT_TRUE(askHalfTurn(t));
    const std::string log = (s.dir() / "term.log").string();
    for (int waited = 0; waited < 20000 && std::atoi(capture("grep -c ' port ' '" + log + "'").c_str()) < 3;
         waited += 100)
      sleepMs(100);
    const pid_t pid = programWith(log);
    ASSERT_GT(pid, 0);
    kill(pid, sig);
    ASSERT_TRUE(t.waitFor("EXITED " + std::to_string(128 + sig))) << sig << "\n" << t.pane();
    EXPECT_EQ(t.alternateOn(), "0\n") << sig;
    EXPECT_EQ(capture("tail -n 1 '" + log + "' | cut -d' ' -f2-"), "exit " + std::to_string(128 + sig) + "\n");
    std::istringstream motor(capture("grep ' motor ' '" + log + "' | tail -n 1 | cut -d' ' -f3"));
    long halfSteps = 0;
    EXPECT_TRUE(motor >> halfSteps) << sig;
    EXPECT_GT(halfSteps, 0) << sig;
    EXPECT_LT(halfSteps, 18000) << sig;  // cut in its move
  }
}

TEST(TerminalFrontEnd, From80x24AWindowOntoTheGridAndItsLegendBelowANotice) {
  Session s;
  Tmux t(terminalCommand(s), 23);
  ASSERT_TRUE(t.waitFor("servono 80 x 24")) << t.pane();  // below 80x24: the notice
  shell(t.tmux() + "resize-window -t " + t.name() + " -y 24");
  ASSERT_TRUE(t.waitFor("Vuoi configurare")) << t.pane();
  t.keys("N");
  t.keys("prova Enter S x");
  // The 30-row positioning screen in 24 lines: its top, and its key legend on the last line.
  ASSERT_TRUE(t.waitFor("Angolo al centro")) << t.pane();
  EXPECT_NE(t.line(24).find("F10 = EXIT"), std::string::npos) << t.pane();
  t.keys("Up");
  EXPECT_TRUE(t.waitFor("7.50")) << t.pane();  // the values line stays in sight
  // The dashed cross and the yellow border drawn with braille cells.
  const std::string pane = t.pane();
  bool braille = false;
  for (std::size_t i = 0; i + 2 < pane.size(); ++i)
    braille |= static_cast<unsigned char>(pane[i]) == 0xE2 && (static_cast<unsigned char>(pane[i + 1]) & 0xFC) == 0xA0;
  EXPECT_TRUE(braille) << pane;
  t.keys("F10 x");
  ASSERT_TRUE(t.waitFor("EXITED 0")) << t.pane();
}

bool hasBraille(const std::string& pane) {
  for (std::size_t i = 0; i + 2 < pane.size(); ++i)
    if (static_cast<unsigned char>(pane[i]) == 0xE2 && (static_cast<unsigned char>(pane[i + 1]) & 0xFC) == 0xA0)
      return true;
  return false;
}

// A whole run at the sizes terminals open with, each under another TERM:
// every prompt, the latest table rows, the legend and the picture are in
// sight when they are needed.
TEST(TerminalFrontEnd, ARunCanBeFollowedAtEveryCommonSize) {
  struct Size {
    int columns, lines;
    const char* term;
  };
  for (const Size size :
       {Size{80, 24, "vt100"}, Size{80, 25, "screen"}, Size{100, 30, "tmux-256color"}, Size{132, 43, "linux"}}) {
    const std::string where = std::to_string(size.columns) + "x" + std::to_string(size.lines) + " " + size.term;
    Session s;
    Tmux t(terminalCommand(s, size.term), size.lines, size.columns);
    ASSERT_TRUE(t.waitFor("Vuoi configurare")) << where << "\n" << t.pane();
    // The test revolution, made short, and its question.
    t.keys("S 2 R R R R T");
    EXPECT_TRUE(t.waitFor("Accetti i parametri ? (S / N)")) << where << "\n" << t.pane();
    EXPECT_TRUE(hasBraille(t.pane())) << where << ": the revolution's circle\n" << t.pane();
    t.keys("N Escape Escape Escape");
    ASSERT_TRUE(t.waitFor("Vuoi configurare")) << where << "\n" << t.pane();
    t.keys("N prova Enter S x");
    ASSERT_TRUE(t.waitFor("< Posizionamento Fine >")) << where << "\n" << t.pane();
    EXPECT_TRUE(t.waitFor("F10 = EXIT")) << where << "\n" << t.pane();
    t.keys("Space A 100 Enter 6 Enter 20 Enter 16 Enter O N");
    ASSERT_TRUE(t.waitFor("Premi la Barra Spaziatrice")) << where << "\n" << t.pane();
    // A space pressed while the table moves is dropped: each waits for its point's row.
    for (int point = 2; point <= 16; ++point) {
      t.keys("Space");
      char row[16];
      std::snprintf(row, sizeof row, "  %3d      ", point);
      EXPECT_TRUE(t.waitFor(row)) << where << ": point " << point << "\n" << t.pane();
    }
    EXPECT_TRUE(t.waitFor("SEQUENZA DIVISIONI TERMINATA")) << where << "\n" << t.pane();
    const std::string pane = t.pane();
    EXPECT_NE(pane.find("   16  "), std::string::npos) << where << ": the last table row\n" << pane;
    EXPECT_NE(pane.find("F2 = PER CONTINUARE"), std::string::npos) << where << "\n" << pane;
    EXPECT_TRUE(hasBraille(pane)) << where << ": the circles\n" << pane;
    t.keys("F2");
    EXPECT_TRUE(t.waitFor("TERMINE PROGRAMMA !")) << where << "\n" << t.pane();
    t.keys("F10 x");
    EXPECT_TRUE(t.waitFor("EXITED 0", 15000)) << where << "\n" << t.pane();
  }
}

}  // namespace
}  // namespace talverno::testing
