// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// Runs the real program headless with a key script in a fresh work
// directory, and reads back its snapshots and event log.
#include <filesystem>
#include <string>
#include <vector>

namespace talverno::testing {

struct Png {
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
  // The palette index of a pixel (-1 when the colour is not in the palette).
  int colour(int x, int y) const;
};

Png readPng(const std::filesystem::path& path);

struct LogEvent {
  double seconds;
  std::string event;  // "port 11", "key Esc", ...
};

class Session {
 public:
  // A new, empty temporary directory holding the work directory and snapshots.
  Session();
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  std::filesystem::path home() const { return home_.empty() ? dir_ / "home" : home_; }
  std::filesystem::path dir() const { return dir_; }
  void useHome(const std::filesystem::path& home) { home_ = home; }
  // The program run: the build's, or a copy placed where another user can reach it.
  std::filesystem::path binary() const { return binary_.empty() ? std::filesystem::path(TALVERNO_BINARY) : binary_; }
  void useBinary(const std::filesystem::path& binary) { binary_ = binary; }
  std::filesystem::path snapDir() const { return dir_ / "snaps"; }
  // Writes a file into the work directory (created if needed).
  void putFile(const std::string& name, const std::string& bytes) const;

  // Runs the program; returns its exit status. `shellPrefix` runs first in
  // the same shell (limits such as "ulimit -f 0; ").
  int run(const std::string& script, const std::string& extraOptions = "", const std::string& shellPrefix = "");

  // Starts the program in the background on the real clock with the key
  // script, as run() does; returns its process id.
  long startInBackground(const std::string& script, const std::string& extraOptions = "",
                         const std::string& shellPrefix = "");
  // Reads back the event log and standard error of a program started in the background.
  void collect();

  // Row r (1-based) of a text snapshot, exactly 80 characters of UTF-8.
  std::string row(const std::string& snap, int r) const;
  std::vector<std::string> rows(const std::string& snap) const;
  // As many characters from (r, column) as `like` has.
  std::string textLike(const std::string& snap, int r, int column, const std::string& like) const;
  // Characters `length` from `column` (1-based) of row r, as UTF-8.
  std::string text(const std::string& snap, int r, int column, int length) const;
  Png png(const std::string& snap) const { return readPng(snapDir() / (snap + ".png")); }
  const std::vector<LogEvent>& log() const { return log_; }
  // The port bytes in order.
  std::vector<int> portBytes() const;
  // Seconds of the first event whose text is exactly `event` (-1 if none).
  double timeOf(const std::string& event, int occurrence = 1) const;
  int count(const std::string& event) const;
  // The simulated motor's position in half steps after the last move (the
  // last "motor" event); 0 when nothing moved.
  long lastMotor() const;
  std::string stderrText() const { return stderr_; }

 private:
  std::filesystem::path dir_;
  std::filesystem::path home_;
  std::filesystem::path binary_;
  std::vector<LogEvent> log_;
  std::string stderr_;
};

// The simulated motor's and table's positions (half steps, counter-
// clockwise) after each move, from the event log.
std::vector<long> motorPositions(const Session& s);
std::vector<long> tablePositions(const Session& s);

// A file's bytes ("" when it cannot be read).
std::string fileBytes(const std::filesystem::path& path);

// What a shell command prints on standard output.
std::string commandOutput(const std::string& command);

// A key script pressing one key n times.
std::string repeat(const std::string& key, int n);

// The prova.tav bytes for a configuration, as the program writes them.
std::string tavFile(const std::string& name, const std::string& motor, double steps, const std::string& mode,
                    double timing, const std::string& kind, double ratio);

// Whether a sequence of port bytes keeps to the board's rules: every byte
// uses only the four lines and the free data lines of `outputs` (a mask of
// bits 4-7), and a clock-high byte is followed by the same byte with the
// clock low (or by nothing when a move was cut short). With `clamp` (a
// mask of one of them), no rising clock edge comes while the clamp is set.
bool portBytesLegal(const std::vector<int>& bytes, std::string& why, int outputs = 0, int clamp = 0);

// Whether every clock-high byte of the log lasts `seconds` (to `tolerance`)
// before its clock-low byte.
bool pulsesLast(const std::vector<LogEvent>& log, double seconds, double tolerance, std::string& why);

// Expects the text at a row and column of a text snapshot.
#define EXPECT_AT(session, snap, row, column, expected) \
  EXPECT_EQ((session).textLike(snap, row, column, expected), std::string(expected))

}  // namespace talverno::testing
