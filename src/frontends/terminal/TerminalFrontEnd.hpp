// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once
// The program in a terminal through ncursesw.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "console/Console.hpp"
#include "frontends/terminal/ReducedPicture.hpp"
#include "host/SignalWatch.hpp"

namespace talverno::platform {

class TerminalFrontEnd : public console::FrontEnd {
 public:
  // Throws std::runtime_error when the terminal cannot be used.
  // `title` names the program and the port device: the terminal's title
  // where it has one, and a line under the grid when there is room.
  explicit TerminalFrontEnd(std::string title = "TALVERNO");
  ~TerminalFrontEnd() override;  // the terminal as it was
  TerminalFrontEnd(const TerminalFrontEnd&) = delete;
  TerminalFrontEnd& operator=(const TerminalFrontEnd&) = delete;

  void pump(console::Console& console) override;
  void idle(console::Console& console, double deadline, console::IdleKind kind) override;
  void beep() override;
  void shortSlot(console::Console& console, double until) override;
  void beforeMove(console::Console& console) override;
  // How many frames it has presented (the bench counts a move's).
  std::uint64_t presents() const { return presents_; }

 private:
  void readInput(console::Console& console);
  void present(const console::Console& console, bool force);
  short pairFor(int fg, int bg);

  void* screen_ = nullptr;  // the curses SCREEN
  std::unique_ptr<SignalWatch> signals_;
  std::string title_;
  std::map<std::pair<int, int>, short> pairs_;
  short nextPair_ = 1;
  std::uint64_t presents_ = 0;
  std::uint64_t shownVersion_ = ~std::uint64_t{0};
  double lastPresent_ = -1;
  double lastMotionFrame_ = -1;                       // when a present during a move was last due
  console::RecentWorst presentCost_{0.002, 0, 0.05};  // seconds a present takes here
  double lastPresentSeconds_ = 0;                     // what the last present took
  // What a present of a fast move's few changed cells takes in its short
  // slot (first guess 0.3 ms).
  console::RecentWorst slotPresentCost_{0.0003, 0, 0.05};
  double lastPoll_ = -1;
  bool tooSmall_ = false;
  bool suspendPending_ = false;
  bool utf8_ = true;           // the locale can show every character; else ASCII stand-ins
  std::string missingLocale_;  // the locale the environment names, when it is not installed
  bool colours_ = true;        // colour codes sent (not under NO_COLOR)
  // A grid taller than the terminal is shown through a window onto it.
  static constexpr int kLeastLines = 24;
  std::vector<console::Cell> shownCells_;  // as last presented, to see which row was written
  int focus_ = 1;                          // the row the window keeps in sight
  int viewTop_ = 1;                        // the window's first row
  bool scrolled_ = false;                  // moved by Shift+PgUp/PgDn until the next change
  ReducedPicture reducedPicture_;          // the picture in braille, kept while it stands
  std::vector<TerminalCell> drawn_;        // the cells last handed to curses, line by line
  int drawnLines_ = 0;                     // the terminal's height then
  std::vector<int> drawnRows_;             // the grid's rows then, line by line
  console::Frame drawnFrame_;              // the frame then
  bool pictureAlone_ = false;              // Tab: a reduced picture without the text over it
};

}  // namespace talverno::platform
