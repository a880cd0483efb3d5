// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/SessionRunner.hpp"

#include <gtest/gtest.h>

#include <png.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "console/Cp437.hpp"
#include "console/Frame.hpp"

namespace talverno::testing {
namespace fs = std::filesystem;

// Pixels lie row by row, three bytes each, so with a width of 640 the pixel (2, 1) starts at byte
// (640 + 2) * 3 = 1926. The match is exact, with no nearest colour, and x and y are not checked
// against the image's size.
int Png::colour(int x, int y) const {
  const unsigned char* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
  for (int c = 0; c < 16; ++c) {
    const auto& q = console::kPalette[static_cast<std::size_t>(c)];
    if (p[0] == q[0] && p[1] == q[1] && p[2] == q[2]) return c;
  }
  return -1;
}

Png readPng(const fs::path& path) {
  Png img;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw std::runtime_error("no snapshot " + path.string());
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports an error by jumping back here with a nonzero value, so the reading calls below
  // need no checks of their own. This must be set before the first of them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    throw std::runtime_error("bad PNG " + path.string());
  }
  png_init_io(png, f);
  png_read_info(png, info);
  img.width = static_cast<int>(png_get_image_width(png, info));
  img.height = static_cast<int>(png_get_image_height(png, info));
  // The buffer size, the row offsets and colour() all count three bytes a pixel, so palette, grey
  // and alpha images are refused.
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB) throw std::runtime_error("not an RGB PNG");
  img.rgb.resize(static_cast<std::size_t>(img.width * img.height * 3));
  for (int y = 0; y < img.height; ++y)
    png_read_row(png, &img.rgb[static_cast<std::size_t>(y * img.width * 3)], nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return img;
}

Session::Session() {
  std::string tmpl = (fs::temp_directory_path() / "talverno-test-XXXXXX").string();
  // mkdtemp fills in the X's in place, so dir_ can take the name only after the call.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary directory");
  dir_ = tmpl;
}

Session::~Session() {
  // With an error code remove_all reports failure without throwing, which a destructor must not
  // do.
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void Session::putFile(const std::string& name, const std::string& bytes) const {
  fs::create_directories((home() / name).parent_path());
  // The stream is a temporary, closed at the end of the statement, so the bytes are written out
  // before a program is started on them.
  std::ofstream(home() / name, std::ios::binary) << bytes;
}

namespace {

// The prefix stands before the variable assignment, so a limit it sets holds for the program too.
// The simulated port is added only when the extra options name no port. Standard error goes to the
// file that collect() reads.
std::string programCommand(const Session& s, const std::string& extraOptions, const std::string& shellPrefix) {
  return shellPrefix + "TALVERNO_HOME='" + s.home().string() + "' '" + s.binary().string() + "' --frontend=headless " +
         (extraOptions.find("--port") == std::string::npos ? "--port=sim " : "") + "--keys='" +
         (s.dir() / "keys.txt").string() + "' --snap-dir='" + s.snapDir().string() + "' --log='" +
         (s.dir() / "log.txt").string() + "' " + extraOptions + " 2>'" + (s.dir() / "stderr.txt").string() +
         "' </dev/null >/dev/null";
}

}  // namespace

std::string commandOutput(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buffer[512];
    while (fgets(buffer, sizeof buffer, p)) out += buffer;
    pclose(p);
  }
  return out;
}

long Session::startInBackground(const std::string& script, const std::string& extraOptions,
                                const std::string& shellPrefix) {
  std::ofstream(dir_ / "keys.txt", std::ios::binary) << script;
  // The shell prints the process id of the job it has just put in the background. The read ends at
  // once because the program's own output goes to /dev/null and does not hold the pipe open. No
  // output gives 0.
  return std::atol(
      commandOutput(programCommand(*this, "--clock=real " + extraOptions, shellPrefix) + " & echo $!").c_str());
}

int Session::run(const std::string& script, const std::string& extraOptions, const std::string& shellPrefix) {
  std::ofstream(dir_ / "keys.txt", std::ios::binary) << script;
  // system() returns a wait status, not the exit code: on Linux an exit with 3 comes back as 768,
  // which WEXITSTATUS turns into 3.
  const int raw = std::system(programCommand(*this, extraOptions, shellPrefix).c_str());
  collect();
  // No session may end in an internal error or die of a signal.
  if (!WIFEXITED(raw))
    ADD_FAILURE() << "the program did not exit: " << raw;
  else if (WEXITSTATUS(raw) == 70)
    ADD_FAILURE() << "the program ended with an internal error:\n" << stderr_;
  return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
}

void Session::collect() {
  // Each call starts afresh, so a second run in the same session does not add to the events of the
  // first.
  log_.clear();
  std::ifstream in(dir_ / "log.txt");
  // The log is read up to its first line that is not an event.
  for (std::string line; std::getline(in, line) && !line.empty() && line[0] != '\0';) {
    std::size_t sp = line.find(' ');
    // The line "0.25 port 11" becomes 0.25 seconds and the event "port 11". Only the first space
    // splits, so events may hold spaces.
    log_.push_back({std::stod(line.substr(0, sp)), line.substr(sp + 1)});
  }
  std::stringstream err;
  err << std::ifstream(dir_ / "stderr.txt").rdbuf();
  stderr_ = err.str();
  // A sanitizer's report in the program fails the test that ran it.
  if (stderr_.find("runtime error:") != std::string::npos || stderr_.find("Sanitizer") != std::string::npos)
    ADD_FAILURE() << "the program reported:\n" << stderr_;
}

std::vector<std::string> Session::rows(const std::string& snap) const {
  std::ifstream in(snapDir() / (snap + ".txt"), std::ios::binary);
  if (!in) throw std::runtime_error("no snapshot " + snap);
  std::vector<std::string> out;
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

std::string Session::row(const std::string& snap, int r) const {
  // Rows count from 1; at() throws for row 0 as well as for one past the end.
  return rows(snap).at(static_cast<std::size_t>(r - 1));
}

std::string Session::text(const std::string& snap, int r, int column, int length) const {
  const std::u32string chars = console::decodeUtf8(row(snap, r));
  std::string out;
  // Columns count characters, not UTF-8 bytes, hence the decoding. A stretch past the end is cut
  // short: 5 characters from column 78 of an 80-character row give 3. The column must be at least
  // 1.
  for (int c = column; c < column + length && c <= static_cast<int>(chars.size()); ++c)
    out += console::utf8Of(chars[static_cast<std::size_t>(c - 1)]);
  return out;
}

std::string Session::textLike(const std::string& snap, int r, int column, const std::string& like) const {
  return text(snap, r, column, static_cast<int>(console::decodeUtf8(like).size()));
}

std::vector<int> Session::portBytes() const {
  std::vector<int> bytes;
  for (const auto& e : log_)
    if (e.event.rfind("port ", 0) == 0) bytes.push_back(std::stoi(e.event.substr(5)));
  return bytes;
}

double Session::timeOf(const std::string& event, int occurrence) const {
  // The count goes down only on a match, since && evaluates its right side last. With occurrence 2
  // the first match leaves 1 and the second returns.
  for (const auto& e : log_)
    if (e.event == event && --occurrence == 0) return e.seconds;
  return -1;
}

int Session::count(const std::string& event) const {
  int n = 0;
  for (const auto& e : log_) n += e.event == event;
  return n;
}

long Session::lastMotor() const {
  for (auto it = log_.rbegin(); it != log_.rend(); ++it)
    if (it->event.rfind("motor ", 0) == 0) return std::stol(it->event.substr(6));
  return 0;
}

std::string repeat(const std::string& key, int n) {
  std::string s;
  // The space after every key, the last included, lets the result be joined directly to more
  // script.
  for (int i = 0; i < n; ++i) s += key + " ";
  return s;
}

namespace {

// The file's number form for the plain values of the tests, written here on
// its own: the digits (7 for a single, 15 for a double), no zero before the
// point. Values that would need the exponent form are not for this helper.
std::string fileNumber(double value, int digits) {
  char buffer[40];
  // %g drops trailing zeros and turns to the exponent form when the digits do not suffice: with 7,
  // 36000 stays "36000", but 12345678 becomes "1.234568e+07" and is refused below.
  std::snprintf(buffer, sizeof buffer, "%.*g", digits, value);
  std::string t = buffer;
  if (t.find('e') != std::string::npos) throw std::logic_error("tavFile takes no value in exponent form: " + t);
  // 0.5 becomes ".5", and in the next line -0.5 becomes "-.5".
  if (t.rfind("0.", 0) == 0) t.erase(0, 1);
  if (t.rfind("-0.", 0) == 0) t.erase(1, 1);
  return t;
}

}  // namespace

std::string tavFile(const std::string& name, const std::string& motor, double steps, const std::string& mode,
                    double timing, const std::string& kind, double ratio) {
  using console::cp437;
  auto q = [](const std::string& s) { return "\"" + s + "\""; };
  std::string t;
  t += q(cp437("****************************** ATTENZIONE ***********************************")) + "\r\n";
  t += q(cp437("------ NON MODIFICARE PER NESSUN MOTIVO I DATI CONTENUTI IN QUESTO FILE -----")) + "\r\n";
  t += q(cp437("********  Nome del file di configurazione ----- ")) + "," + q(name) + "\r\n";
  t += q(cp437("--------  Tipo di motore ------ ")) + "," + q(motor) + "\r\n";
  t += q(cp437("------------------------------- Passi per giro n° ")) + "," + fileNumber(steps, 7) + "\r\n";
  t += q(cp437("------------------------------- Movimento del motore a ")) + "," + q(mode) + "\r\n";
  // The timing is narrowed to a float first, so the digits printed are those of the
  // single-precision value.
  t += q(cp437("------------------------------- Timing in sec. ")) + "," + fileNumber(static_cast<float>(timing), 7) +
       "\r\n";
  t += q(cp437("********  Configurazione del riduttore ----------")) + "\r\n";
  t += q(cp437("-------------- Rapporto di ")) + "," + q(kind) + "," + fileNumber(ratio, 15) + "\r\n";
  return t;
}

bool portBytesLegal(const std::vector<int>& bytes, std::string& why, int outputs, int clamp) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The low four bits are the board's lines, with 8 as the clock.
    const int b = bytes[i], board = b & 15;
    // A board part other than 0 must have bit 0 set: 11 and 3 pass, 10 does not. With outputs 16,
    // byte 27 (16 + 11) passes and 43 (32 + 11) fails.
    if (b < 0 || b > 255 || (b & ~15 & ~outputs) || (board != 0 && !(board & 1))) {
      why = "byte " + std::to_string(b) + " at " + std::to_string(i);
      return false;
    }
    // Only a rising edge counts, so the byte before must have the clock low, or there is none.
    // With clamp 16, 27 after 19 is refused.
    if ((b & 8) && (b & clamp) && (i == 0 || !(bytes[i - 1] & 8))) {
      why = "a step with the clamp engaged: byte " + std::to_string(b) + " at " + std::to_string(i);
      return false;
    }
    // After 11 the board part must be 3, or 0 for idle. The free lines are left out of the
    // comparison, so 19 (16 + 3) may follow too.
    if ((b & 8) && i + 1 < bytes.size() && (bytes[i + 1] & 15) != (b & 7) && (bytes[i + 1] & 15) != 0) {
      why = "clock high " + std::to_string(b) + " followed by " + std::to_string(bytes[i + 1]) + " at " +
            std::to_string(i);
      return false;
    }
  }
  return true;
}

// One pass over the port events keeps the time of the pending edge, -1 meaning none. For 0.01 s,
// bytes 11, 3, 11, 3, 0 at 1.00, 1.01, 1.02, 1.03 and 1.04 give two highs and one low to measure,
// all of 0.01 s.
bool pulsesLast(const std::vector<LogEvent>& log, double seconds, double tolerance, std::string& why) {
  double high = -1, low = -1;  // when the clock last went high, and low after a high
  for (const LogEvent& e : log) {
    if (e.event.rfind("port ", 0) != 0) continue;
    const int b = std::stoi(e.event.substr(5));
    if (b & 8) {
      // The low half before it, when it follows a step of the same move.
      if (low >= 0 && std::fabs(e.seconds - low - seconds) > tolerance) {
        why = "a clock low of " + std::to_string(e.seconds - low) + " s at " + std::to_string(low);
        return false;
      }
      high = e.seconds;
      low = -1;
    } else if (high >= 0) {
      if (std::fabs(e.seconds - high - seconds) > tolerance) {
        why = "a pulse of " + std::to_string(e.seconds - high) + " s at " + std::to_string(high);
        return false;
      }
      high = -1;
      low = b == 0 ? -1 : e.seconds;  // the idle byte ends the move
    } else {
      // A low byte with no high before it breaks the chain, so the wait until the next step is not
      // measured as a clock low.
      low = -1;
    }
  }
  return true;
}

namespace {

// The prefix must end in its space, as the number is read from right after it.
std::vector<long> positions(const Session& s, const std::string& prefix) {
  std::vector<long> m;
  for (const LogEvent& e : s.log())
    if (e.event.rfind(prefix, 0) == 0) m.push_back(std::stol(e.event.substr(prefix.size())));
  return m;
}

}  // namespace

std::vector<long> motorPositions(const Session& s) { return positions(s, "motor "); }
std::vector<long> tablePositions(const Session& s) { return positions(s, "table "); }

std::string fileBytes(const std::filesystem::path& path) {
  std::stringstream ss;
  ss << std::ifstream(path, std::ios::binary).rdbuf();
  return ss.str();
}

}  // namespace talverno::testing
