// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/GrblBoard.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "console/Failure.hpp"

namespace talverno::platform {
namespace {

std::string number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// grbl's rates are in units a minute; a unit is a step.
std::string feed(double stepsPerSecond) { return number(std::max(1.0, stepsPerSecond * 60)); }

// The slowest rate grbl's step timer makes on an axis at 16 MHz (its
// longest tick, 65535 cycles of prescaler 8): 30.5 steps a second.
constexpr double kSlowestStepsPerSecond = 31;

// A failure of the conversation during the program, said by the flow loop
// as any failure of a port (without the program's name before it).
template <class Action>
auto said(Action&& action) -> decltype(action()) {
  auto plain = [](const char* what) {
    const std::string text = what;
    return text.rfind("talverno: ", 0) == 0 ? text.substr(10) : text;
  };
  try {
    return action();
  } catch (const GrblUnavailable& e) {
    throw console::RuntimeFailure(plain(e.what()));
  } catch (const GrblRefused& e) {
    throw console::RuntimeFailure(plain(e.what()) + ".");
  }
}

}  // namespace

const std::map<int, double>& grblBoardSettings() {
  static const std::map<int, double> settings = {
      {1, 255},      // the motor held between moves, as the parallel port's last byte holds it
      {3, 0},        // X's direction pin high for clockwise steps, the L297's CW/CCW
      {4, 1},        // the steppers-disable pin high during a move: the L297's ENABLE
      {10, 1},       // the status report gives MPos
      {13, 0},       // millimetres: a unit is a step
      {20, 0},       // no soft limits,
      {21, 0},       // no hard limits,
      {22, 0},       // no homing
      {30, 1000},    // the spindle's full rate: the done pulse at S1000 is the pin high
      {31, 0},       //
      {32, 0},       // no laser mode
      {100, 1},      // one unit a step, so that every target is a whole number
      {110, 30720},  // 512 steps a second, the shortest delay
      // Y, wired to nothing: the clock of the slow moves (see moveTo).
      {101, 1},
      {111, 30720},
      {121, 100000}};
  return settings;
}

GrblBoard::GrblBoard(const GrblSpec& spec, double bannerSeconds) : grbl_(spec.device, spec.baud, bannerSeconds) {
  grbl_.ensureSettings(grblBoardSettings());
  // The ramp is the machine's (set with it); until then one that takes a
  // step or two, where the firmware's own is a slow one.
  const auto present = grbl_.settings();
  const auto a = present.find(120);
  acceleration_ = a == present.end() ? 0 : std::strtod(a->second.c_str(), nullptr);
  if (acceleration_ < 1000) setAcceleration(100000);
  grbl_.command("G90 G94 G21");
  read(grbl_.status());
}

void GrblBoard::read(const GrblStatus& s) {
  const long count = std::lround(s.x);
  if (!based_) {
    firmwareCount_ = count;
    based_ = true;
  }
  const long made = count - firmwareCount_;
  firmwareCount_ = count;
  steps_ += made;
  halfSteps_ += mode_ == StepMode::Full ? 2 * made : made;
  if (!grbl_.answersDue() && s.state == "Idle") timebase_ = std::lround(s.y);  // where a probe or a stop left it
  sensorActive_ = s.probe();
  trigger_ = s.pins.find('S') != std::string::npos;
  readAt_ = std::chrono::steady_clock::now();
}

std::optional<bool> GrblBoard::inputLevel(const SignalLine& line) {
  return said([&]() -> std::optional<bool> {
    if (line.kind != SignalLine::Kind::Firmware || !line.canInput()) return std::nullopt;
    // A report at most every 10 ms: the index input's sampling is polled
    // at every check point.
    if (std::chrono::steady_clock::now() - readAt_ > std::chrono::milliseconds(10)) read(grbl_.report());
    // grbl reports the probe as it judges it ($6 set from the active level)
    // and cycle start when its pin is pulled low.
    if (line.number == SignalLine::kProbe) return sensorActive_ == sensorHigh_;
    return !trigger_;
  });
}

bool GrblBoard::setOutput(const SignalLine& line, bool level) {
  return said([&] {
    if (line.kind != SignalLine::Kind::Firmware || !line.canOutput()) return false;
    if (line.number == SignalLine::kCoolant)
      grbl_.queue(level ? "M8" : "M9");
    else
      grbl_.queue(level ? (mode_ == StepMode::Half ? "M4 S1000" : "M3 S1000") : "M5");
    return true;
  });
}

void GrblBoard::setAcceleration(double stepsPerSecondSquared) {
  said([&] {
    // A setting the firmware keeps in its EEPROM: written only when it changes.
    const double a = std::round(std::max(1.0, stepsPerSecondSquared));
    if (a == acceleration_) return;
    grbl_.ensureSettings({{120, a}});
    acceleration_ = a;
  });
}

void GrblBoard::setSensorActiveHigh(bool activeHigh) {
  said([&] {
    if (activeHigh == sensorHigh_ && sensorSet_) return;
    sensorSet_ = true;
    grbl_.ensureSettings({{6, activeHigh ? 1 : 0}});
    sensorHigh_ = activeHigh;
    readAt_ = {};  // the probe as reported before is judged the other way now
  });
}

void GrblBoard::setMode(StepMode mode) {
  // Half or full step on the spindle's direction pin (D13, the L297's
  // HALF/FULL): M4 sets it high, M3 low, S0 keeps the spindle off.
  if (modeSent_ && mode == mode_) return;
  grbl_.queue(mode == StepMode::Half ? "M4 S0" : "M3 S0");
  mode_ = mode;
  modeSent_ = true;
}

std::string GrblBoard::block(long target, double stepsPerSecond) {
  const long to = target - steps_ + firmwareCount_;
  if (stepsPerSecond >= kSlowestStepsPerSecond) return "X" + std::to_string(to) + " F" + feed(stepsPerSecond);
  // Slower than grbl steps an axis, the move is timed by Y, which drives
  // nothing: k steps of Y for each of X, Y at k times the rate, so that
  // grbl's line algorithm spaces the X steps evenly by the delay (the first
  // half a delay in, the move as long as the host's).
  const long k = static_cast<long>(std::ceil(kSlowestStepsPerSecond / stepsPerSecond));
  const long steps = std::labs(to - firmwareTarget());
  timebase_ += k * steps;
  const double path = std::sqrt(1.0 + static_cast<double>(k * k));  // units of the path a step of X
  return "X" + std::to_string(to) + " Y" + std::to_string(timebase_) + " F" + feed(stepsPerSecond * path);
}

long GrblBoard::firmwareTarget() const { return movingTo_ ? *movingTo_ : firmwareCount_; }

void GrblBoard::moveTo(long target, double stepsPerSecond, StepMode mode) {
  said([&] {
    setMode(mode);
    grbl_.queue("G1 " + block(target, stepsPerSecond));
    movingTo_ = target - steps_ + firmwareCount_;
  });
}

void GrblBoard::probeTo(long target, double stepsPerSecond, StepMode mode, bool active) {
  said([&] {
    setMode(mode);
    // G38.3 ends where the probe comes on, G38.5 where it goes off; neither
    // is an error when it never does.
    grbl_.queue(std::string(active ? "G38.3 " : "G38.5 ") + block(target, stepsPerSecond));
    probing_ = true;
  });
}

void GrblBoard::dwell(double seconds) {
  said([&] {
    if (seconds > 0) grbl_.queue("G4 P" + number(seconds));
  });
}

bool GrblBoard::busy() {
  return said([&] {
    const GrblStatus s = grbl_.report();
    read(s);
    if (s.state == "Alarm")
      throw GrblRefused(
          "talverno: grbl raised an alarm during a move: the position it counts may be lost. Check the table, clear "
          "the alarm with $X in a serial terminal, then start again",
          s.state);
    // A block's ok only says it is planned, and the firmware may still read
    // Idle before its motion begins: a move is over at its target.
    const bool running = grbl_.answersDue() || s.state != "Idle" || (movingTo_ && firmwareCount_ != *movingTo_);
    if (!running) movingTo_.reset();
    if (!running && probing_) {
      probing_ = false;
      const auto at = grbl_.lastProbe();
      probedAt_.reset();
      if (at) probedAt_ = std::lround(*at) - firmwareCount_ + steps_;
    }
    return running;
  });
}

void GrblBoard::stop() {
  said([&] { stopHere(); });
}

void GrblBoard::stopHere() {
  // A feed hold brings the motor down the firmware's ramp; once it holds
  // still the reset forgets what was queued (an engage, a done pulse) and
  // keeps the position.
  grbl_.feedHold();
  for (int i = 0; i < 500; ++i) {
    const GrblStatus s = grbl_.report();
    read(s);
    if (s.state == "Hold:0" || s.state == "Idle" || s.state == "Alarm") break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  grbl_.resetAfterHold();
  modeSent_ = false;
  probing_ = false;
  movingTo_.reset();
  const GrblStatus after = grbl_.status();
  read(after);
  if (after.state != "Alarm") grbl_.command("G90 G94 G21");
}

void GrblBoard::release() {
  // The reset turns the spindle and coolant off and keeps the position; the
  // motor stays held ($1=255) until the Arduino is reset or unplugged.
  said([&] {
    if (grbl_.answersDue()) stopHere();
    grbl_.resetAfterHold();
    modeSent_ = false;
  });
}

}  // namespace talverno::platform
