// SPDX-License-Identifier: GPL-2.0-or-later
#include "support/GrblSimulation.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

namespace talverno::testing {

namespace {

double secondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

}  // namespace

std::string GrblSimulation::missing() { return GRBL_MISSING; }

// Direction and size are remembered from their last edges, so they must precede the step they
// apply to; before any edge, steps count as full and counterclockwise. With both levels at 0, two
// rising step edges give 2 and 4; after dir and half go to 1, the next gives 3.
std::vector<long> tracedHalfSteps(const std::vector<PinEdge>& trace) {
  std::vector<long> at;
  long position = 0;
  bool clockwise = false, half = false;
  for (const PinEdge& e : trace) {
    if (e.pin == "dir") clockwise = e.level != 0;
    if (e.pin == "half") half = e.level != 0;
    if (e.pin != "step" || e.level == 0) continue;
    position += (clockwise ? -1 : 1) * (half ? 1 : 2);
    at.push_back(position);
  }
  return at;
}

GrblSimulation::GrblSimulation(const std::vector<std::string>& options) {
  // mkdtemp writes the chosen name over the X's, so this must be a writable array.
  char folder[] = "/tmp/talverno-grbl-XXXXXX";
  if (!mkdtemp(folder)) throw std::runtime_error("no temporary folder");
  dir_ = folder;
  const std::string link = device().string(), trace = (dir_ / "trace.txt").string();
  const std::string firmware = std::string("--firmware=") + GRBL_ELF, linkArg = "--link=" + link,
                    traceArg = "--trace=" + trace;
  harness_ = fork();
  if (harness_ == 0) {
    std::vector<const char*> argv = {GRBL_HARNESS, firmware.c_str(), linkArg.c_str(), traceArg.c_str(),
                                     "--seconds=600"};
    for (const std::string& o : options) argv.push_back(o.c_str());
    // simavr says what it loaded on standard output: not the test's.
    if (const int quiet = open("/dev/null", O_WRONLY); quiet >= 0) dup2(quiet, STDOUT_FILENO);
    argv.push_back(nullptr);
    execv(GRBL_HARNESS, const_cast<char* const*>(argv.data()));
    // Reached only if execv fails; _exit keeps the child from running the exit handlers and
    // flushing the buffers it inherited from the test.
    _exit(127);
  }
  // The harness makes the link once its terminal is up.
  const auto start = std::chrono::steady_clock::now();
  // The link may not exist yet, so a failed open is retried every 20 ms for up to 10 seconds.
  while (fd_ < 0 && secondsSince(start) < 10) {
    fd_ = open(link.c_str(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (fd_ < 0) throw std::runtime_error("the grbl harness made no terminal");
  termios modes{};
  tcgetattr(fd_, &modes);
  // Raw mode turns off echo and line-ending translation; otherwise the "\r\n" that command() looks
  // for could arrive altered.
  cfmakeraw(&modes);
  tcsetattr(fd_, TCSANOW, &modes);
}

GrblSimulation::~GrblSimulation() {
  // The harness is ended before its folder is removed, and the error code keeps a failed removal
  // from throwing out of the destructor.
  closeTerminal();
  stopHarness();
  std::error_code ec;
  std::filesystem::remove_all(dir_, ec);
}

void GrblSimulation::stopHarness() {
  // The guard matters: kill with -1 would signal every process it may reach. Resetting the id
  // makes a second call harmless.
  if (harness_ > 0) {
    kill(harness_, SIGTERM);
    waitpid(harness_, nullptr, 0);
  }
  harness_ = -1;
}

void GrblSimulation::closeTerminal() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
}

void GrblSimulation::send(const std::string& bytes) {
  if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
    throw std::runtime_error("cannot write to the grbl terminal");
}

std::string GrblSimulation::readUntil(const std::string& until, double seconds) {
  std::string got;
  const auto start = std::chrono::steady_clock::now();
  // The whole text is searched each time, so a marker split between two reads is still found.
  // Bytes after it may be returned too, and a timeout returns what has arrived.
  while (got.find(until) == std::string::npos && secondsSince(start) < seconds) {
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      char buffer[256];
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
  }
  return got;
}

std::string GrblSimulation::command(const std::string& line, double seconds) {
  send(line + "\n");
  std::string got;
  const auto start = std::chrono::steady_clock::now();
  while (got.find("ok\r\n") == std::string::npos && got.find("error:") == std::string::npos &&
         secondsSince(start) < seconds)
    got += readUntil("\r\n", seconds - secondsSince(start));
  return got;
}

std::vector<PinEdge> GrblSimulation::trace() const {
  std::vector<PinEdge> edges;
  std::ifstream in(dir_ / "trace.txt");
  PinEdge e;
  while (in >> e.cycle >> e.pin >> e.level) edges.push_back(e);
  return edges;
}

}  // namespace talverno::testing
