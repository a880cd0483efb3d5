// SPDX-License-Identifier: GPL-2.0-or-later
#include "devices/GrblConnection.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace talverno::platform {
namespace {

using Steady = std::chrono::steady_clock;

// Measured on the steady clock, so a change of the system time neither stretches nor cuts a
// timeout.
double secondsSince(Steady::time_point t) { return std::chrono::duration<double>(Steady::now() - t).count(); }

// B0 stands for a rate not in the list. Both callers test for it and refuse before a device is
// opened; on a terminal, B0 as a speed would mean hang up.
speed_t baudConstant(int baud) {
  switch (baud) {
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    case 38400:
      return B38400;
    case 57600:
      return B57600;
    case 115200:
      return B115200;
    case 230400:
      return B230400;
    default:
      return B0;
  }
}

// The first bytes of what a device said, printable, for a message.
std::string shown(const std::string& bytes) {
  // Stops at 40 characters kept, not 40 bytes read: line ends count as the spaces they become, and
  // dropped control bytes do not count. The result stays on one line inside a message.
  std::string out;
  for (char c : bytes) {
    if (out.size() >= 40) break;
    if (c == '\r' || c == '\n')
      out += ' ';
    else if (static_cast<unsigned char>(c) >= 32 && static_cast<unsigned char>(c) < 127)
      out += c;
  }
  return out;
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// How long the device is quiet after its banner before the start goes on.
constexpr double kQuietSeconds = 0.2;

}  // namespace

// "grbl:/dev/ttyUSB0,baud=9600" gives the device /dev/ttyUSB0 and 9600; without a comma, substr
// takes the whole rest as the device and the default rate stands.
std::optional<GrblSpec> parseGrblSpec(const std::string& spec) {
  if (!startsWith(spec, "grbl:")) return std::nullopt;
  GrblSpec g;
  const std::string rest = spec.substr(5);
  const std::size_t comma = rest.find(',');
  g.device = rest.substr(0, comma);
  if (comma != std::string::npos) {
    const std::string option = rest.substr(comma + 1);
    char* end = nullptr;
    // For an option other than baud= the conversion is skipped and end stays null, which the test
    // below takes as wrong. An empty number gives 0 and so B0. The upper bound is tested before
    // the cast to int, so that a huge value cannot wrap round into a valid rate.
    const long baud = startsWith(option, "baud=") ? std::strtol(option.c_str() + 5, &end, 10) : 0;
    if (!end || *end != '\0' || baud > 230400 || baudConstant(static_cast<int>(baud)) == B0)
      throw std::runtime_error(
          "talverno: --port=grbl:DEVICE,baud=N takes a rate from 9600 to 230400 (grbl's own: 115200).");
    g.baud = static_cast<int>(baud);
  }
  if (g.device.empty())
    throw std::runtime_error("talverno: --port=grbl:DEVICE needs the Arduino's port, such as /dev/ttyUSB0.");
  return g;
}

// "<Idle|MPos:12.000,0.000,0.000|FS:0,0|Pn:P>" gives state Idle, x 12, y 0 and pins "P". Fields
// with other prefixes, here FS, are passed over, and a report without Pn leaves pins empty.
std::optional<GrblStatus> parseGrblStatus(const std::string& text) {
  const std::size_t open = text.find('<'), close = text.find('>', open == std::string::npos ? 0 : open);
  if (open == std::string::npos || close == std::string::npos) return std::nullopt;
  const std::string body = text.substr(open + 1, close - open - 1);
  GrblStatus s;
  std::size_t from = 0;
  for (bool first = true; from <= body.size(); first = false) {
    // The last field has no bar after it, so find gives npos and min brings it back to the end of
    // the body; from then steps past the size and ends the loop. An empty body makes one pass with
    // an empty state, which is refused below.
    const std::size_t bar = std::min(body.find('|', from), body.size());
    const std::string field = body.substr(from, bar - from);
    if (first)
      s.state = field;
    else if (startsWith(field, "MPos:")) {
      char* end = nullptr;
      // strtod leaves end at the character that stopped it, so a comma there means a second axis
      // follows.
      s.x = std::strtod(field.c_str() + 5, &end);
      if (*end == ',') s.y = std::strtod(end + 1, nullptr);
    } else if (startsWith(field, "Pn:"))
      s.pins = field.substr(3);
    from = bar + 1;
  }
  if (s.state.empty()) return std::nullopt;
  return s;
}

// Values stay text: "$120=100000.000" is kept as 120 and "100000.000", and callers convert where
// they compare. If a number comes twice, the later line wins.
std::map<int, std::string> parseGrblSettings(const std::string& text) {
  std::map<int, std::string> settings;
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::size_t equals = line.find('=');
    if (startsWith(line, "$") && equals != std::string::npos && equals > 1) {
      char* stop = nullptr;
      const long number = std::strtol(line.c_str() + 1, &stop, 10);
      // The number must fill all the space between "$" and "=". A startup line such as "$N0=G21"
      // stops strtol at once and is left out.
      if (stop == line.c_str() + equals) settings[static_cast<int>(number)] = line.substr(equals + 1);
    }
    from = end + 1;
  }
  return settings;
}

GrblConnection::GrblConnection(const std::string& device, int baud, double seconds) : device_(device) {
  const speed_t speed = baudConstant(baud);
  if (speed == B0)
    throw GrblUnavailable("talverno: grbl at " + std::to_string(baud) +
                          " baud: not a rate a serial port takes. Use 115200, grbl's own, or 9600 to 230400.");
  // With O_NONBLOCK the open does not wait for a carrier, and reads and writes return at once;
  // send and readAvailable do their waiting in poll, so their timeouts hold. O_NOCTTY keeps the
  // port from becoming the program's controlling terminal.
  fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0)
    throw GrblUnavailable("talverno: cannot open the grbl device " + device + ": " + std::strerror(errno) +
                          (errno == EACCES ? ". Add the user to the group dialout (adduser USER dialout)."
                           : errno == EBUSY
                               ? ". Another program holds it (a serial monitor, ModemManager): close it; fuser -v " +
                                     device + " names it."
                               : ". Plug the Arduino in and check its name (ls /dev/ttyUSB* /dev/ttyACM*)."));
  termios modes{};
  if (tcgetattr(fd_, &modes) != 0) {
    // Copied before close, which may overwrite errno.
    const std::string why = std::strerror(errno);
    close(fd_);
    fd_ = -1;
    throw GrblUnavailable("talverno: " + device + " is not a serial device (" + why +
                          "). Give --port=grbl: the Arduino's port.");
  }
  // No other program on the device while this one talks to the firmware.
  ioctl(fd_, TIOCEXCL);
  // Raw mode also turns off the translation of line ends: the reply parsing looks for "\r\n" just
  // as the firmware sends it.
  cfmakeraw(&modes);
  // CLOCAL ignores the modem lines and CREAD turns the receiver on. RTS/CTS is turned off below,
  // so for queued lines the pacing comes from the byte count in sendQueued.
  modes.c_cflag |= CLOCAL | CREAD;
  modes.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS);
  cfsetispeed(&modes, speed);
  cfsetospeed(&modes, speed);
  tcsetattr(fd_, TCSANOW, &modes);
  tcflush(fd_, TCIOFLUSH);
  readBanner(seconds);
}

GrblConnection::~GrblConnection() {
  if (fd_ < 0) return;
  // The claim goes with the connection: a terminal that another process
  // keeps open (a harness, a second descriptor) would otherwise refuse the
  // next opening by anyone but root.
  ioctl(fd_, TIOCNXCL);
  close(fd_);
}

// Returns once the kernel has taken every byte, which may need several writes. The time limit runs
// from the start of the call, not from the last progress.
void GrblConnection::send(const std::string& bytes) {
  std::size_t done = 0;
  const auto start = Steady::now();
  while (done < bytes.size()) {
    const ssize_t n = write(fd_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      throw lost(std::strerror(errno));
    } else if (secondsSince(start) > replySeconds_) {
      throw GrblUnavailable("talverno: the grbl device " + device_ + " takes no more bytes. Check its cable.");
    } else {
      // Waits for room at most 10 ms at a time, so that the time limit is looked at again.
      pollfd p{fd_, POLLOUT, 0};
      poll(&p, 1, 10);
    }
  }
}

GrblUnavailable GrblConnection::lost(const std::string& why) const {
  return GrblUnavailable("talverno: the grbl device " + device_ + " was lost (" + why +
                         "). Check its cable; the work stands where the firmware stopped it.");
}

// False covers a timeout, an interrupted wait and a read that gave nothing; callers loop against
// their own time limit.
bool GrblConnection::readAvailable(int waitMs) {
  pollfd p{fd_, POLLIN, 0};
  if (poll(&p, 1, waitMs) <= 0) return false;
  // Input is taken before a hang-up is looked at, so the last words of a device going away still
  // reach pending_.
  if (p.revents & POLLIN) {
    char buffer[512];
    const ssize_t n = read(fd_, buffer, sizeof buffer);
    if (n > 0) {
      pending_.append(buffer, static_cast<std::size_t>(n));
      return true;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) throw lost(std::strerror(errno));
    return false;
  }
  if (p.revents & (POLLHUP | POLLERR)) throw lost("its connection closed");
  return false;
}

// Looks in pending_ before reading more, so a reply already received returns without a wait. Bytes
// after the reply stay there for the next call.
std::string GrblConnection::readReply(bool untilReport) {
  const auto start = Steady::now();
  while (true) {
    if (untilReport) {
      // A whole report, "<" to ">"; bytes before it are let pass.
      const std::size_t open = pending_.find('<');
      const std::size_t end = open == std::string::npos ? open : pending_.find('>', open);
      if (end != std::string::npos) {
        std::string reply = pending_.substr(open, end + 1 - open);
        pending_.erase(0, end + 1);
        return reply;
      }
    } else {
      // The reply ends at its ok, its error or an alarm, each a line of its own.
      for (const char* last : {"ok\r\n", "error:", "ALARM:"}) {
        const std::size_t at = pending_.find(last);
        if (at == std::string::npos) continue;
        // A match counts once its line is complete; otherwise "error:" could be returned before
        // its number has arrived.
        const std::size_t end = pending_.find('\n', at);
        if (end == std::string::npos) continue;
        std::string reply = pending_.substr(0, end + 1);
        pending_.erase(0, end + 1);
        return reply;
      }
    }
    if (secondsSince(start) > replySeconds_)
      throw GrblUnavailable("talverno: the grbl device " + device_ + " stopped answering (" +
                            (pending_.empty() ? std::string("nothing came") : "it said \"" + shown(pending_) + "\"") +
                            "). Check its cable and power; the work stands where the firmware stopped it.");
    readAvailable(20);
  }
}

void GrblConnection::readBanner(double seconds) {
  // A soft reset: the banner again whatever state the firmware was in (an
  // Arduino also resets as its port opens).
  send("\x18");
  const auto start = Steady::now();
  auto quietSince = Steady::now();
  std::size_t banner = std::string::npos;
  // The last banner, once the device has been quiet for a moment after it
  // (one from before the reset may still be on its way).
  while (secondsSince(start) < seconds) {
    // Searched afresh on each pass, since a later banner may have come in behind an earlier one.
    banner = pending_.rfind("Grbl ");
    const bool whole = banner != std::string::npos && pending_.find("\r\n", banner) != std::string::npos;
    if (whole && secondsSince(quietSince) > kQuietSeconds) break;
    // Each arrival restarts the quiet period. If the time runs out during it, a whole banner
    // already received is still accepted below.
    if (readAvailable(10)) quietSince = Steady::now();
  }
  const std::string alarm =
      "talverno: grbl on " + device_ +
      " is in alarm (reset during a move, a limit, or homing required): the position it counts is no longer known. "
      "Check the table, clear the alarm with $X in a serial terminal, then start again.";
  // Looks at everything received since the reset, before as well as after the banner.
  if (pending_.find("ALARM:") != std::string::npos) throw GrblUnavailable(alarm);
  if (banner == std::string::npos || pending_.find("\r\n", banner) == std::string::npos) {
    if (pending_.empty())
      throw GrblUnavailable("talverno: " + device_ + " answers nothing in " +
                            std::to_string(static_cast<int>(seconds)) +
                            " s. Check that grbl is flashed on the Arduino and that the rate is its own "
                            "(grbl:DEVICE,baud=115200).");
    throw GrblUnavailable("talverno: " + device_ + " answers, but not as grbl (\"" + shown(pending_) +
                          "\"). TALVERNO needs grbl 1.1 on the Arduino.");
  }
  // In "Grbl 1.1h ['$' for help]" the version starts 5 characters in, after "Grbl ", and ends at
  // the next space: "1.1h".
  const std::size_t from = banner + 5, end = pending_.find_first_of(" \r", from);
  version_ = pending_.substr(from, end - from);
  if (!startsWith(version_, "1.1"))
    throw GrblUnavailable("talverno: " + device_ + " runs grbl " + version_ + "; TALVERNO needs grbl 1.1.");
  // What it says once after the banner (error:7 for an empty EEPROM, a
  // message that it waits to be unlocked) comes at once; the status then
  // says whether it can move.
  pending_.clear();
  const GrblStatus s = status();
  if (s.state == "Alarm") throw GrblUnavailable(alarm);
}

// Takes the next ok as its own, so no queued line may still be waiting for its answer: that line's
// ok would end this reply too early.
std::string GrblConnection::command(const std::string& line, double seconds) {
  send(line + "\n");
  // The limit is raised for this one reply and put back on both ways out. The default of 0 seconds
  // leaves the usual limit in place.
  const double usual = replySeconds_;
  if (seconds > usual) replySeconds_ = seconds;
  std::string reply;
  try {
    reply = readReply(false);
  } catch (...) {
    replySeconds_ = usual;
    throw;
  }
  replySeconds_ = usual;
  if (const std::size_t at = reply.find("error:"); at != std::string::npos)
    throw GrblRefused("talverno: grbl refused \"" + line + "\" (" + shown(reply.substr(at)) + ")", reply);
  if (const std::size_t at = reply.find("ALARM:"); at != std::string::npos)
    throw GrblRefused("talverno: grbl raised " + shown(reply.substr(at)) + " at \"" + line + "\"", reply);
  return reply.substr(0, reply.rfind("ok\r\n"));
}

std::map<int, std::string> GrblConnection::settings() { return parseGrblSettings(command("$$")); }

// A setting missing from the first listing is written like one that differs, and must then appear
// in the second.
void GrblConnection::ensureSettings(const std::map<int, double>& wanted) {
  auto differs = [](const std::string& have, double want) {
    // Compared as numbers, since the firmware writes "100000.000" where 100000 is wanted.
    return std::fabs(std::strtod(have.c_str(), nullptr) - want) > 1e-6;
  };
  const std::map<int, std::string> present = settings();
  for (const auto& [number, value] : wanted) {
    const auto it = present.find(number);
    if (it != present.end() && !differs(it->second, value)) continue;
    char text[64];
    std::snprintf(text, sizeof text, "$%d=%.6g", number, value);
    command(text);
  }
  const std::map<int, std::string> after = settings();
  for (const auto& [number, value] : wanted) {
    const auto it = after.find(number);
    if (it == after.end() || differs(it->second, value))
      throw GrblRefused("talverno: grbl did not keep $" + std::to_string(number) + " as written", "");
  }
}

// For times when no queued line is unanswered: readReply drops whatever precedes the report, oks
// included, and the count of bytes in flight would never come down. During moves, report() is the
// one to use.
GrblStatus GrblConnection::status() {
  send("?");
  const std::string reply = readReply(true);
  const auto s = parseGrblStatus(reply);
  if (!s)
    throw GrblUnavailable("talverno: the grbl device " + device_ + " gave no status report (\"" + shown(reply) +
                          "\"). TALVERNO needs grbl 1.1 on the Arduino.");
  return *s;
}

// Returns without an answer; a refusal of this line is thrown from a later report().
void GrblConnection::queue(const std::string& line) {
  unsent_.push_back(line);
  sendQueued();
}

void GrblConnection::sendQueued() {
  // grbl's receive buffer holds 128 bytes: a line waits for the answers of
  // the ones before it to make room (the usual character counting), and is
  // sent at a later read.
  constexpr std::size_t kBufferBytes = 127;
  // With 120 bytes in flight, a 14-character line needs 15 with its newline; 135 is over 127, so
  // it waits, and those behind it wait too, which keeps the order. A line goes out regardless when
  // nothing is in flight, since no later ok could make more room for it.
  while (!unsent_.empty() && (inFlight_.empty() || inFlightBytes_ + unsent_.front().size() + 1 <= kBufferBytes)) {
    send(unsent_.front() + "\n");
    // Counted before the move below empties the string.
    inFlightBytes_ += unsent_.front().size() + 1;
    inFlight_.push_back(std::move(unsent_.front()));
    unsent_.pop_front();
  }
}

// Handles complete lines and leaves a partial one in pending_. Of several reports the last is
// returned. When a line throws, the lines behind it stay for the next call.
std::optional<GrblStatus> GrblConnection::takeLines() {
  std::optional<GrblStatus> report;
  std::size_t end;
  while ((end = pending_.find('\n')) != std::string::npos) {
    std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Copied because answered() removes the line that the message must name.
    const std::string asked = inFlight_.empty() ? std::string() : inFlight_.front();
    // The firmware answers lines in the order they were sent, so an ok or error belongs to the
    // oldest. An answer with nothing in flight is ignored.
    auto answered = [&] {
      if (inFlight_.empty()) return;
      inFlightBytes_ -= inFlight_.front().size() + 1;
      inFlight_.pop_front();
    };
    if (line == "ok") {
      answered();
    } else if (startsWith(line, "error:")) {
      answered();
      throw GrblRefused("talverno: grbl refused \"" + asked + "\" (" + line + ")", line);
    } else if (startsWith(line, "ALARM:")) {
      // An alarm is not a line's answer, so the lines in flight stay counted until resetAfterHold
      // clears them.
      throw GrblRefused("talverno: grbl raised " + line + " at \"" + asked + "\"", line);
    } else if (startsWith(line, "[PRB:")) {
      // [PRB:x,y,z:1]: where the probe input changed, 0 at the end when it never did.
      const std::size_t colon = line.rfind(':');
      // "[PRB:5.000,0.000,0.000:1]" has ":1" at its last colon, so the number after "[PRB:",
      // 5.000, is kept as X.
      if (colon != std::string::npos && line.compare(colon, 2, ":1") == 0)
        lastProbe_ = std::strtod(line.c_str() + 5, nullptr);
      else
        lastProbe_.reset();
    } else if (startsWith(line, "<")) {
      report = parseGrblStatus(line);
    }
  }
  // The oks just taken may have made room. Lines held back by queue() move on here, so the stream
  // advances as long as report() is called.
  sendQueued();
  return report;
}

GrblStatus GrblConnection::report() {
  send("?");
  const auto start = Steady::now();
  while (true) {
    if (const auto s = takeLines()) return *s;
    if (secondsSince(start) > replySeconds_)
      throw GrblUnavailable("talverno: the grbl device " + device_ +
                            " stopped answering (no status report). Check its cable and power; the work stands "
                            "where the firmware stopped it.");
    readAvailable(20);
  }
}

void GrblConnection::resetAfterHold() {
  softReset();
  // The reset dropped these lines and no ok will come for them; left here, they would keep
  // answersDue() true and hold their room in the buffer count.
  inFlight_.clear();
  unsent_.clear();
  inFlightBytes_ = 0;
  const auto start = Steady::now();
  while (true) {
    const std::size_t banner = pending_.find("Grbl ");
    if (banner != std::string::npos && pending_.find("\r\n", banner) != std::string::npos) break;
    if (secondsSince(start) > replySeconds_)
      throw GrblUnavailable("talverno: the grbl device " + device_ +
                            " did not come back from its reset. Check its cable and power; the work stands where "
                            "the firmware stopped it.");
    readAvailable(20);
  }
  // Whatever was said before the banner answered lines now forgotten.
  pending_.erase(0, pending_.find("\r\n", pending_.find("Grbl ")) + 2);
}

// These three are single bytes without a newline, which the firmware acts on as they arrive
// instead of storing them in its line buffer. They therefore pass ahead of unsent_ and are not
// counted in inFlightBytes_.
void GrblConnection::feedHold() { send("!"); }
void GrblConnection::cycleStart() { send("~"); }
void GrblConnection::softReset() { send("\x18"); }

}  // namespace talverno::platform
