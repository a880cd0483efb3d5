// SPDX-License-Identifier: GPL-2.0-or-later
// The serial conversation with grbl: against the firmware itself in simavr
// (the banner, the settings written and read back, a move and its steps, a
// refused line, an alarm, the device lost mid-move), and against devices
// that are not grbl (missing, not serial, silent, another firmware).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "devices/GrblConnection.hpp"
#include "support/GrblSimulation.hpp"

namespace talverno::testing {
namespace {

using platform::GrblConnection;
using platform::GrblRefused;
using platform::GrblUnavailable;

// What opening `device` says, "" when it opens.
std::string refusalOf(const std::string& device) {
  try {
    GrblConnection grbl(device, GrblConnection::kDefaultBaud, 0.5);
  } catch (const GrblUnavailable& e) {
    return e.what();
  }
  return "";
}

// A pseudo-terminal nobody answers on, or one another firmware answers on.
struct FakeDevice {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  std::string name;
  FakeDevice() {
    grantpt(master);
    unlockpt(master);
    name = ptsname(master);
  }
  ~FakeDevice() { close(master); }
};

TEST(GrblConnection, DevicesThatAreNotGrblAreSaidSo) {
  EXPECT_NE(refusalOf("/nonexistent/ttyUSB0").find("cannot open the grbl device /nonexistent/ttyUSB0"),
            std::string::npos);
  EXPECT_NE(refusalOf("/dev/null").find("is not a serial device"), std::string::npos);
  FakeDevice silent;
  EXPECT_NE(refusalOf(silent.name).find("answers nothing"), std::string::npos);
  FakeDevice other;
  std::thread answer([&] {
    char c;
    if (read(other.master, &c, 1) == 1) (void)!write(other.master, "start\r\nMarlin 2.1\r\necho: ok\r\n", 30);
  });
  const std::string said = refusalOf(other.name);
  answer.join();
  EXPECT_NE(said.find("answers, but not as grbl"), std::string::npos) << said;
  EXPECT_NE(said.find("Marlin 2.1"), std::string::npos) << said;
}

TEST(GrblConnection, TalksToTheFirmwareAndItsStepsAreThoseAsked) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation simulation;
  simulation.closeTerminal();  // the connection opens the device itself
  GrblConnection grbl(simulation.device().string());
  EXPECT_EQ(grbl.version(), "1.1h");
  grbl.ensureSettings({{100, 1}, {110, 60000}, {120, 100000}});
  EXPECT_EQ(grbl.settings().at(100), "1.000");
  EXPECT_EQ(grbl.status().state, "Idle");
  grbl.command("G90 G1 X50 F30720");
  platform::GrblStatus s;
  for (int i = 0; i < 300 && (s = grbl.status()).state != "Idle"; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(s.state, "Idle");
  EXPECT_DOUBLE_EQ(s.x, 50);
  int steps = 0;
  for (const PinEdge& e : simulation.trace()) steps += e.pin == "step" && e.level == 1;
  EXPECT_EQ(steps, 50);
  // A line it cannot take: refused with its error, the connection goes on.
  try {
    grbl.command("G1 X");
    ADD_FAILURE() << "G1 X taken";
  } catch (const GrblRefused& e) {
    EXPECT_NE(std::string(e.what()).find("error:"), std::string::npos) << e.what();
  }
  EXPECT_EQ(grbl.status().state, "Idle");
}

TEST(GrblConnection, AnAlarmAndALostDeviceAreSaidSo) {
  if (!GrblSimulation::missing().empty()) GTEST_SKIP() << GrblSimulation::missing();
  GrblSimulation simulation({"--stay"});  // opened a second time, after the reset
  simulation.closeTerminal();
  {
    GrblConnection grbl(simulation.device().string());
    grbl.ensureSettings({{100, 1}, {110, 600}});
    grbl.command("G91 G1 X1000 F600");  // 100 s
  }
  // A reset during the move: the firmware's position is lost, it waits in alarm.
  const std::string said = refusalOf(simulation.device().string());
  EXPECT_NE(said.find("is in alarm"), std::string::npos) << said;
  GrblSimulation second;
  second.closeTerminal();
  GrblConnection grbl(second.device().string());
  grbl.ensureSettings({{100, 1}, {110, 600}});
  grbl.command("G91 G1 X1000 F600");  // 100 s: the harness is stopped in the middle
  second.stopHarness();
  try {
    for (int i = 0; i < 100; ++i) grbl.status();
    ADD_FAILURE() << "the lost device still answered";
  } catch (const GrblUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find("the work stands where the firmware stopped it"), std::string::npos)
        << e.what();
  }
}

}  // namespace
}  // namespace talverno::testing
