// SPDX-License-Identifier: GPL-2.0-or-later
// The conversation with a ppdev port, seen at the system-call boundary: the
// real program runs with a stand-in for the driver preloaded.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/Routes.hpp"
#include "support/SessionRunner.hpp"

namespace talverno::testing {
namespace {

struct Call {
  long long ns;
  std::string what;  // "PPWDATA 11", "PPCLAIM", ...
};

// Splits each line at its first space, so "1200 PPWDATA 11" gives ns 1200 and what "PPWDATA 11". A
// file that cannot be opened gives an empty list, which is why callers check the size before they
// index from the end.
std::vector<Call> calls(const std::string& path) {
  std::vector<Call> out;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    const std::size_t sp = line.find(' ');
    out.push_back({std::stoll(line.substr(0, sp)), line.substr(sp + 1)});
  }
  return out;
}

// Shell assignments to put before the program's command. The trailing space lets a caller append
// one more, as the open-error test does.
std::string shimEnvironment(const Session& s) {
#ifdef __SANITIZE_ADDRESS__
  // The address sanitizer's runtime expects to be loaded first and stops a program that has
  // another library preloaded ahead of it; this option lifts that check and leaves leak detection
  // on.
  const std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=1 ";
#else
  const std::string asan;
#endif
  return asan + "LD_PRELOAD='" TALVERNO_PPDEV_SHIM "' TALVERNO_SHIM_LOG='" + (s.dir() / "ppdev.txt").string() + "' ";
}

// Open, exclusive, claimed, forward; the event log's bytes in order; released and closed.
void expectWholeConversation(const Session& s, const std::string& way) {
  const std::vector<Call> c = calls((s.dir() / "ppdev.txt").string());
  // Leaves this helper only, not the calling test, but before the indexes below could run off a
  // short log.
  ASSERT_GE(c.size(), 6u) << way;
  EXPECT_EQ(c[0].what, "open /dev/parport0") << way;
  EXPECT_EQ(c[1].what, "PPEXCL") << way;
  EXPECT_EQ(c[2].what, "PPCLAIM") << way;
  EXPECT_EQ(c[3].what, "PPDATADIR 0") << way;
  EXPECT_EQ(c[c.size() - 2].what, "PPRELEASE") << way;
  EXPECT_EQ(c.back().what, "close") << way;
  // The number after the eight characters of "PPWDATA " is the byte, and the order of writes is
  // kept: a byte lost, doubled or swapped on its way to the port makes the lists differ.
  std::vector<int> written;
  for (const Call& call : c)
    if (call.what.rfind("PPWDATA ", 0) == 0) written.push_back(std::stoi(call.what.substr(8)));
  EXPECT_EQ(written, s.portBytes()) << way;
  // One claim for the whole run: the port is not given up and taken again between moves.
  int claims = 0;
  for (const Call& call : c) claims += call.what == "PPCLAIM";
  EXPECT_EQ(claims, 1) << way;
}

TEST(PpdevConversation, ATypicalRunAndEveryWayOut) {
  struct Way {
    std::string name, script;
    int status;
  } ways[] = {
      {"F10",
       "N prova <Enter> S x <Up> <Up> <Space> A 100 <Enter> 6 <Enter> 20 <Enter> 16 <Enter> O N " +
           repeat("<Space>", 15) + "<F2> <F10> x",
       0},
      {"an error screen, then F10", "N nofile <Enter> S x <F10> <Enter> x", 0},
  };
  for (const auto& way : ways) {
    Session s;
    EXPECT_EQ(s.run(way.script, "--clock=real --port=ppdev:/dev/parport0", shimEnvironment(s)), way.status) << way.name;
    expectWholeConversation(s, way.name);
    if (way.name != "F10") continue;
    // Every clock level lasts at least the L297's 0.5 us, at the port.
    const std::vector<Call> c = calls((s.dir() / "ppdev.txt").string());
    // Below zero until the first write, which has no earlier one to be measured from.
    long long previous = -1;
    int pulses = 0;
    for (const Call& call : c) {
      if (call.what.rfind("PPWDATA ", 0) != 0) continue;
      if (previous >= 0) {
        EXPECT_GE(call.ns - previous, 500) << "a level of " << (call.ns - previous) << " ns";
      }
      // Bit 3 is the clock: 11 (8 + 3) counts as a pulse, 3 does not.
      pulses += (std::stoi(call.what.substr(8)) & 8) != 0;
      previous = call.ns;
    }
    EXPECT_EQ(pulses, 2 + 48);
  }
}

TEST(PpdevConversation, TheStatusLinesAreReadAtTheirPins) {
  // The status register's bits, and the level at the pin: BUSY (bit 7) is
  // inverted by the port.
  struct Case {
    // The name given to trigger_input, the raw byte the status register returns, and the event
    // log's text for it. With busy, 128 sets bit 7 and the pin reads 0; with ack, 64 sets bit 6
    // and the pin reads 1.
    const char* line;
    int status;
    const char* seen;
  } cases[] = {
      {"ack", 64, "input ack 1"},    {"ack", 0, "input ack 0"},        {"busy", 0, "input busy 1"},
      {"busy", 128, "input busy 0"}, {"select", 16, "input select 1"}, {"error", 8, "input error 1"},
  };
  for (const Case& c : cases) {
    Session s;
    s.putFile("prova.tav", tavFile("prova.tav", " BIPOLARE ", 48, "passo intero", 0.03125, "riduzione ", 1));
    s.putFile("prova.ini", std::string("trigger_input = ") + c.line + "\n");
    // On the virtual clock: the line is read whatever the machine's load.
    s.run(routes::toAutomaticRun() + "<wait 0.3> <F10> x", "--port=ppdev:/dev/parport0",
          "TALVERNO_SHIM_STATUS=" + std::to_string(c.status) + " " + shimEnvironment(s));
    // Shows that the level came from reading the port. However many reads there are, the log must
    // hold the level once.
    int reads = 0;
    for (const Call& call : calls((s.dir() / "ppdev.txt").string())) reads += call.what == "PPRSTATUS";
    EXPECT_GT(reads, 0) << c.line;
    EXPECT_EQ(s.count(c.seen), 1) << c.line << " " << c.status;
  }
}

TEST(PpdevConversation, ASignalEndsTheRunWithThePortReleased) {
  Session s;
  // The script's 60 s wait keeps the program running well past the signal, so its end is not the
  // script's own.
  const long pid =
      s.startInBackground("N prova <Enter> S x <Up> <wait 60> x", "--port=ppdev:/dev/parport0", shimEnvironment(s));
  ASSERT_GT(pid, 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(2000));
  kill(static_cast<pid_t>(pid), SIGTERM);
  // Signal 0 delivers nothing and only asks whether the process exists. Up to 40 waits of 50 ms
  // give it 2 s to end, since a log read earlier could lack the release and the close.
  for (int i = 0; i < 40 && kill(static_cast<pid_t>(pid), 0) == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::vector<Call> c = calls((s.dir() / "ppdev.txt").string());
  ASSERT_GE(c.size(), 2u);
  EXPECT_EQ(c[c.size() - 2].what, "PPRELEASE");
  EXPECT_EQ(c.back().what, "close");
}

// A signal during the port test (once its first line is up, for 3 s): the
// board idle, the port released and closed, status 128 + 15.
TEST(PpdevConversation, ASignalStopsThePortTestWithTheBoardIdle) {
  Session s;
  const std::string said = (s.dir() / "said.txt").string();
  // The shell polls the output for at most 200 x 0.05 s, about 10 s, before it sends the signal;
  // wait then hands back the program's own status.
  const std::string out = commandOutput(shimEnvironment(s) + "TALVERNO_HOME='" + s.home().string() +
                                        "' '" TALVERNO_BINARY "' --port-test=ppdev:/dev/parport0 > '" + said +
                                        "' 2>&1 & pid=$!; for i in $(seq 200); do grep -q 'Line 1' '" + said +
                                        "' && break; sleep 0.05; done; kill -TERM $pid; wait $pid; echo status $?");
  EXPECT_NE(out.find("status 143"), std::string::npos) << out;
  const std::vector<Call> c = calls((s.dir() / "ppdev.txt").string());
  ASSERT_GE(c.size(), 3u);
  // The zero byte must come before the release, as nothing can be written to the port after it.
  EXPECT_EQ(c[c.size() - 3].what, "PPWDATA 0");
  EXPECT_EQ(c[c.size() - 2].what, "PPRELEASE");
  EXPECT_EQ(c.back().what, "close");
}

TEST(PpdevConversation, APortThatCannotBeOpenedStopsTheStartWithTheFix) {
  struct Case {
    int error;
    const char* fix;
  } cases[] = {{EACCES, "group lp"}, {EBUSY, "Another program"}, {ENXIO, "rmmod lp"}, {ENOENT, "modprobe ppdev"}};
  for (const auto& c : cases) {
    Session s;
    const int status = s.run("<F10> x", "--port=ppdev:/dev/parport0",
                             shimEnvironment(s) + "TALVERNO_SHIM_OPEN_ERRNO=" + std::to_string(c.error) + " ");
    // A named port that fails ends the start with status 4; the simulated board is only offered in
    // the message, not used in its place.
    EXPECT_EQ(status, 4) << c.fix;
    EXPECT_NE(s.stderrText().find(c.fix), std::string::npos) << s.stderrText();
    EXPECT_NE(s.stderrText().find("--port=sim"), std::string::npos) << s.stderrText();
  }
}

}  // namespace
}  // namespace talverno::testing
