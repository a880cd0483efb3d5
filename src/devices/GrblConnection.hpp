// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The serial conversation with grbl 1.1 (an Arduino driving the L297 board):
// the device opened raw at its baud rate, the firmware reset and its banner
// read, its settings read and written, blocks sent and answered, status
// reports read. Every way it can fail says what failed and what to do.
#include <deque>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>

namespace talverno::platform {

// The device is missing, silent, not grbl, or lost: the program cannot use it.
class GrblUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The firmware refused a line ("error:N") or raised an alarm ("ALARM:N").
class GrblRefused : public std::runtime_error {
 public:
  GrblRefused(const std::string& what, std::string reply) : std::runtime_error(what), reply_(std::move(reply)) {}
  const std::string& reply() const { return reply_; }

 private:
  std::string reply_;
};

// One status report ("<Idle|MPos:12.000,0.000,0.000|FS:0,0|Pn:P>").
struct GrblStatus {
  std::string state;  // Idle, Run, Hold:0, Jog, Alarm, Door:0, Check, Home, Sleep
  double x = 0;       // MPos's first axis, in the firmware's units
  double y = 0;       // and its second
  std::string pins;   // Pn's letters: P the probe, X Y Z the limits, ...
  bool probe() const { return pins.find('P') != std::string::npos; }
};

// --port=grbl:DEVICE or grbl:DEVICE,baud=N.
struct GrblSpec {
  std::string device;
  int baud = 115200;
};
// nullopt for a value that is not a grbl port; throws std::runtime_error for
// a grbl port given wrongly.
std::optional<GrblSpec> parseGrblSpec(const std::string& spec);

// A status report's fields; nullopt when the text holds none.
std::optional<GrblStatus> parseGrblStatus(const std::string& text);
// "$100=250.000" lines: the setting numbers and their values as written.
std::map<int, std::string> parseGrblSettings(const std::string& text);

class GrblConnection {
 public:
  static constexpr int kDefaultBaud = 115200;
  // Opens `device` at `baud` (8 data bits, no parity, one stop bit, raw),
  // resets the firmware and reads its banner, waiting up to `seconds` for
  // it. Throws GrblUnavailable saying what failed and how to fix it.
  GrblConnection(const std::string& device, int baud = kDefaultBaud, double seconds = 3);
  ~GrblConnection();
  GrblConnection(const GrblConnection&) = delete;
  GrblConnection& operator=(const GrblConnection&) = delete;

  const std::string& device() const { return device_; }
  // The firmware's version from its banner ("1.1h").
  const std::string& version() const { return version_; }

  // A line sent and its reply read to "ok"; what came before it (a report
  // of $$, a message) is returned. Throws GrblRefused on "error:N" or an
  // alarm, GrblUnavailable when the device goes silent or away.
  // `seconds`: how long the reply may take (a dwell's ok comes at its end).
  std::string command(const std::string& line, double seconds = 0);
  // Every setting ($$).
  std::map<int, std::string> settings();
  // Writes the settings whose values differ and reads them all back;
  // throws GrblRefused naming one the firmware did not take.
  void ensureSettings(const std::map<int, double>& wanted);
  // A status report ('?', answered at once even during a move).
  GrblStatus status();
  // The real-time commands: feed hold ('!'), cycle start ('~'), soft reset (Ctrl-X).
  void feedHold();
  void cycleStart();
  void softReset();

  // Streaming, for moves: lines sent without waiting for their ok (as many
  // as grbl's 128-byte line buffer holds, the rest at later reads), each
  // answered later; a report read between them. `report()` sends '?' and reads up to its report,
  // taking every ok, error and alarm on the way (an error or alarm throws
  // GrblRefused naming its line).
  void queue(const std::string& line);
  GrblStatus report();
  // Lines sent and not answered yet.
  bool answersDue() const { return !inFlight_.empty() || !unsent_.empty(); }
  // The position where the last probe line found its input ([PRB:...:1]),
  // none when it ended without.
  std::optional<double> lastProbe() const { return lastProbe_; }
  // A soft reset once the firmware holds still (after a feed hold): what
  // was queued is forgotten, the position kept; its banner read.
  void resetAfterHold();

 private:
  void send(const std::string& bytes);
  // Reads until a line in `ends` (or, with `untilReport`, a '>') is seen or
  // the reply timeout passes; throws GrblUnavailable when nothing came.
  std::string readReply(bool untilReport);
  void readBanner(double seconds);
  // Appends what the device has within `waitMs`; true when bytes came.
  // Throws GrblUnavailable when the device is lost.
  bool readAvailable(int waitMs);
  GrblUnavailable lost(const std::string& why) const;
  // Takes the whole lines read so far: oks, errors, alarms, probe results;
  // returns a report when one came.
  std::optional<GrblStatus> takeLines();

  std::string device_;
  std::string version_;
  std::string pending_;  // bytes read past the last reply
  int fd_ = -1;
  double replySeconds_ = 2;
  void sendQueued();
  std::deque<std::string> inFlight_;  // lines sent and not answered yet
  std::deque<std::string> unsent_;    // lines waiting for room in the firmware's buffer
  std::size_t inFlightBytes_ = 0;
  std::optional<double> lastProbe_;
};

}  // namespace talverno::platform
