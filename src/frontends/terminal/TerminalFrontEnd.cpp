// SPDX-License-Identifier: GPL-2.0-or-later
#include "frontends/terminal/TerminalFrontEnd.hpp"

#include "console/ExitStatus.hpp"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "console/Failure.hpp"
#include "console/Renderer.hpp"
#include "console/Translate.hpp"
#include "frontends/terminal/TerminalCells.hpp"

namespace talverno::platform {
namespace {

// VGA colour order to curses colour numbers.
constexpr short kCursesColour[8] = {COLOR_BLACK, COLOR_BLUE,    COLOR_GREEN,  COLOR_CYAN,
                                    COLOR_RED,   COLOR_MAGENTA, COLOR_YELLOW, COLOR_WHITE};

// The locale name the environment gives the character set, as setlocale
// reads it: LC_ALL, else LC_CTYPE, else LANG.
std::string characterLocaleName() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* value = std::getenv(variable); value && *value) return value;
  return "";
}

bool namesUtf8(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
}

double seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

}  // namespace

TerminalFrontEnd::TerminalFrontEnd(std::string title) : title_(std::move(title)) {
  // Wide characters for curses; numbers stay in the C form. A UTF-8 locale
  // that is named but not installed here (common over SSH) still asks for
  // UTF-8: C.UTF-8, always present, gives that character set.
  if (!std::setlocale(LC_CTYPE, "")) {
    missingLocale_ = characterLocaleName();
    if (namesUtf8(missingLocale_) && std::setlocale(LC_CTYPE, "C.UTF-8")) missingLocale_.clear();
  }
  const char* codeset = nl_langinfo(CODESET);
  utf8_ = codeset && std::string(codeset) == "UTF-8";
  if (!utf8_)
    for (std::size_t at; (at = title_.find("\u2014")) != std::string::npos;) title_.replace(at, 3, "-");
  termios shellModes{};
  const bool haveModes = tcgetattr(0, &shellModes) == 0;
  const char* term = std::getenv("TERM");
  if (!term || !*term)
    throw std::runtime_error(
        "talverno: TERM is not set, so the terminal cannot be used: set it to your terminal's type "
        "(for example TERM=xterm-256color), or run with a display.");
  screen_ = newterm(nullptr, stdout, stdin);
  if (!screen_)
    throw std::runtime_error(std::string("talverno: the terminal type TERM=") + term +
                             " is unknown here, so the terminal cannot be used: set TERM to a known type "
                             "(for example TERM=xterm-256color).");
  // The screens are placed by row and column: a terminal that cannot move
  // its cursor (TERM=dumb) cannot show them.
  const char* cup = tigetstr("cup");
  if (!cup || cup == reinterpret_cast<const char*>(-1)) {
    endwin();
    delscreen(static_cast<SCREEN*>(screen_));
    throw std::runtime_error("talverno: this terminal cannot place text by row and column (TERM=" +
                             std::string(std::getenv("TERM") ? std::getenv("TERM") : "") +
                             "). Use a terminal such as xterm, or the window.");
  }
  // What puts the terminal back when a signal has to end a busy program.
  std::string restore;
  for (const char* cap : {"sgr0", "cnorm", "rmcup"}) {
    const char* seq = tigetstr(cap);
    if (seq && seq != reinterpret_cast<const char*>(-1)) restore += seq;
  }
  // Termination signals are read by a thread of their own, so that the
  // terminal is restored by the normal way out, or by it within a second.
  signals_ = std::make_unique<SignalWatch>(restore + "\r\n", haveModes ? &shellModes : nullptr, 1);
  // The window title of terminals that have one (xterm's sequence).
  const std::string t = term;
  if (t.rfind("xterm", 0) == 0 || t.rfind("screen", 0) == 0 || t.rfind("tmux", 0) == 0 || t.rfind("rxvt", 0) == 0) {
    std::printf("\033]2;%s\007", title_.c_str());
    std::fflush(stdout);
  }
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  // The sequences most terminals send, for terminfo entries that lack them
  // (vt100 knows no F5 or F10, and the terminal may be tmux or xterm anyway).
  static const std::pair<const char*, int> kCommonKeys[] = {
      {"\033OP", KEY_F(1)},    {"\033OQ", KEY_F(2)},   {"\033OR", KEY_F(3)},   {"\033OS", KEY_F(4)},
      {"\033[11~", KEY_F(1)},  {"\033[12~", KEY_F(2)}, {"\033[13~", KEY_F(3)}, {"\033[14~", KEY_F(4)},
      {"\033[[A", KEY_F(1)},   {"\033[[B", KEY_F(2)},  {"\033[[E", KEY_F(5)},  {"\033[15~", KEY_F(5)},
      {"\033[17~", KEY_F(6)},  {"\033[18~", KEY_F(7)}, {"\033[19~", KEY_F(8)}, {"\033[20~", KEY_F(9)},
      {"\033[21~", KEY_F(10)}, {"\033[A", KEY_UP},     {"\033[B", KEY_DOWN},   {"\033[C", KEY_RIGHT},
      {"\033[D", KEY_LEFT},    {"\033OA", KEY_UP},     {"\033OB", KEY_DOWN},   {"\033OC", KEY_RIGHT},
      {"\033OD", KEY_LEFT},
  };
  for (const auto& [sequence, key] : kCommonKeys)
    if (key_defined(sequence) == 0) define_key(sequence, key);
  // ESCDELAY from the environment, as ncurses reads it; else 100 ms, so that
  // a function key whose bytes arrive apart over a slow link is still one key.
  if (!std::getenv("ESCDELAY")) set_escdelay(100);
  nodelay(stdscr, TRUE);
  curs_set(0);
  // NO_COLOR (set and not empty) asks for no colour codes: the screen's
  // colours stay in the window, the terminal marks text on a coloured
  // background in reverse and bright text in bold.
  const char* noColour = std::getenv("NO_COLOR");
  colours_ = has_colors() && !(noColour && *noColour);
  if (colours_) start_color();
}

TerminalFrontEnd::~TerminalFrontEnd() {
  curs_set(1);
  endwin();
  delscreen(static_cast<SCREEN*>(screen_));
  signals_.reset();
  if (!utf8_ && !missingLocale_.empty())
    std::fprintf(stderr,
                 "talverno: the locale %s is not installed here (see locale -a), so the letters, lines and "
                 "picture were shown with ASCII stand-ins; install it (the package locales, then "
                 "dpkg-reconfigure locales) or use LANG=C.UTF-8.\n",
                 missingLocale_.c_str());
  else if (!utf8_)
    std::fprintf(stderr,
                 "talverno: without a UTF-8 locale the letters, lines and picture were shown with ASCII "
                 "stand-ins; a UTF-8 locale (for example LANG=C.UTF-8) shows them in full.\n");
}

void TerminalFrontEnd::beep() { ::beep(); }

short TerminalFrontEnd::pairFor(int fg, int bg) {
  if (!colours_) return 0;
  const auto key = std::make_pair(fg, bg);
  auto it = pairs_.find(key);
  if (it != pairs_.end()) return it->second;
  if (nextPair_ >= COLOR_PAIRS) return 0;
  const bool bright = COLORS >= 16;
  auto colour = [&](int c) {
    short base = kCursesColour[c & 7];
    return static_cast<short>(bright && (c & 8) ? base + 8 : base);
  };
  init_pair(nextPair_, colour(fg), colour(bg));
  pairs_[key] = nextPair_;
  return nextPair_++;
}

void TerminalFrontEnd::readInput(console::Console& console) {
  if (const int sig = signals_->pending()) throw console::ProgramEnd{signalExitCode(sig)};
  if (suspendPending_ && !console.moving()) {
    // The terminal as it was while the program is stopped; all of it drawn again on fg.
    suspendPending_ = false;
    endwin();
    raise(SIGTSTP);
    reset_prog_mode();
    refresh();
    shownVersion_ = ~std::uint64_t{0};
  }
  wint_t ch;
  int status;
  while ((status = wget_wch(stdscr, &ch)) != ERR) {
    // Shift+PgUp and Shift+PgDn look at the rest of a grid taller than the
    // terminal; the program never reads them.
    if (status == KEY_CODE_YES && (ch == KEY_SPREVIOUS || ch == KEY_SNEXT || ch == KEY_PPAGE || ch == KEY_NPAGE)) {
      int lines = 0, cols = 0;
      getmaxyx(stdscr, lines, cols);
      const int step = std::max(1, lines / 2);
      viewTop_ = std::max(1, viewTop_ + ((ch == KEY_SPREVIOUS || ch == KEY_PPAGE) ? -step : step));
      scrolled_ = true;
      shownVersion_ = ~std::uint64_t{0};
      continue;
    }
    if (status != KEY_CODE_YES && ch == '\t') {  // the picture alone, or with the text
      pictureAlone_ = !pictureAlone_;
      shownVersion_ = ~std::uint64_t{0};
      continue;
    }
    if (status == KEY_CODE_YES && ch == KEY_RESIZE) {
      shownVersion_ = ~std::uint64_t{0};
      continue;
    }
    // Ctrl-C ends the program as SIGINT would; Ctrl-Z suspends it, but
    // never in the middle of a motor move.
    if (status != KEY_CODE_YES && ch == 3) throw console::ProgramEnd{signalExitCode(SIGINT)};
    if (status != KEY_CODE_YES && ch == 26) {
      suspendPending_ = true;
      continue;
    }
    const std::string key = keyOfCurses(status == KEY_CODE_YES, static_cast<std::uint32_t>(ch));
    if (!key.empty()) console.feedKey(key);
  }
}

void TerminalFrontEnd::present(const console::Console& console, bool force) {
  const double now = seconds();
  if (console.frame.version == shownVersion_ || (!force && now - lastPresent_ < 1.0 / 60)) return;
  const console::Frame& f = console.frame;
  int lines = 0, cols = 0;
  getmaxyx(stdscr, lines, cols);
  if (lines < kLeastLines || cols < console::kColumns) {
    erase();
    drawn_.clear();
    const std::string notice = console::trf("Terminale troppo piccolo: servono %d x %d caratteri (ora %d x %d).",
                                            console::kColumns, std::min(f.rows, kLeastLines), cols, lines);
    mvaddnstr(0, 0, notice.c_str(), cols);
    tooSmall_ = true;
  } else {
    tooSmall_ = false;
    // The row last written is where the eye should be, when no cursor says
    // it; a screen drawn anew is shown from its top.
    int first = 0, last = 0;
    const int legend = lowestWrittenRow(f);
    // The legend, and on the graphics display the prompt above it, have lines
    // of their own: their changes move nothing.
    const int prompt = f.display == console::Display::Graphics ? lowestWrittenRow(f, legend) : 1;
    const int pinned = prompt > 1 ? prompt : legend;
    const bool same = shownCells_.size() == f.cells.size();
    for (int r = 1; r < pinned; ++r)
      for (int c = 1; c <= console::kColumns; ++c)
        if (!same || !(f.cell(r, c) == shownCells_[static_cast<std::size_t>((r - 1) * console::kColumns + c - 1)])) {
          if (!first) first = r;
          last = r;
          break;
        }
    shownCells_ = f.cells;
    if (last) {
      const bool anew = last - first + 1 >= lines - 1;
      focus_ = anew ? 1 : last;
      if (anew) viewTop_ = 1;
      scrolled_ = false;
    }
    if (f.cursorShown) focus_ = f.cursorRow;
    int top = viewTop_;
    std::vector<int> rows = windowRows(f, lines, scrolled_ ? viewTop_ : focus_, top);
    viewTop_ = top;
    // A picture taller than the terminal is shown whole, reduced, behind the
    // text; Tab shows it alone, with the legend and a question being answered.
    const bool reduced = f.display == console::Display::Graphics && lines < f.rows;
    const PictureFit fit = reduced ? fitPicture(console::kColumns, lines - 1) : PictureFit{};
    if (reduced) reducedPicture_.update(f, fit);
    if (reduced && pictureAlone_)
      for (int& r : rows)
        if (r < pinned && !(f.cursorShown && r == f.cursorRow)) r = 0;
    // Only the cells that differ from those drawn last go to curses; a new
    // size or a screen of another height is drawn whole.
    const std::size_t cellCount = rows.size() * console::kColumns;
    if (drawn_.size() != cellCount || drawnLines_ != lines) {
      erase();
      drawn_.assign(cellCount, TerminalCell{U'\0', -1, -1});
      drawnLines_ = lines;
      drawnRows_.clear();
      if (lines > f.rows) mvaddnstr(f.rows, 0, title_.c_str(), -1);  // under the grid: the device in use
    }
    // With the same rows in view, a cell is worked out again only where its
    // text or the pixels under it changed (a move's frame: a few cells).
    const bool sameView = !reduced && rows == drawnRows_ && drawnFrame_.display == f.display &&
                          drawnFrame_.rows == f.rows && drawnFrame_.cells.size() == f.cells.size();
    const console::PixelArea moved =
        sameView && f.display == console::Display::Graphics
            ? console::changedArea(drawnFrame_, console::BlinkPhase::Shown, f, console::BlinkPhase::Shown)
            : console::PixelArea{};
    const int cellHeight = f.cellHeight();
    for (std::size_t line = 0; line < rows.size(); ++line) {
      const int r = rows[line];
      for (int c = 1; c <= console::kColumns; ++c) {
        if (sameView && r > 0 && f.cell(r, c) == drawnFrame_.cell(r, c)) {
          const int x0 = (c - 1) * 8, y0 = (r - 1) * cellHeight;
          if (moved.empty() || x0 >= moved.x1 || x0 + 8 <= moved.x0 || y0 >= moved.y1 || y0 + cellHeight <= moved.y0)
            continue;
        }
        TerminalCell cell;
        if (!reduced)
          cell = terminalCell(f, r, c);
        else if (r > 0 && !cellIsBlank(f.cell(r, c)))
          cell = terminalCell(f, r, c);
        else
          cell = reducedPicture_.cell(static_cast<int>(line), c - 1);
        TerminalCell& drawn = drawn_[line * console::kColumns + static_cast<std::size_t>(c - 1)];
        if (cell.ch == drawn.ch && cell.fg == drawn.fg && cell.bg == drawn.bg) continue;
        drawn = cell;
        wchar_t text[2] = {static_cast<wchar_t>(utf8_ ? cell.ch : static_cast<char32_t>(asciiStandIn(cell.ch))), 0};
        cchar_t cc;
        attr_t attr = (cell.fg >= 16 ? A_BLINK : A_NORMAL);
        if ((!colours_ || COLORS < 16) && (cell.fg & 8)) attr |= A_BOLD;
        if (!colours_ && (cell.bg & 15) != 0) attr |= A_REVERSE;
        setcchar(&cc, text, attr, pairFor(cell.fg & 15, cell.bg & 15), nullptr);
        mvadd_wch(static_cast<int>(line), c - 1, &cc);
      }
    }
    drawnFrame_ = f;
    drawnRows_ = rows;
    const auto cursorLine = std::find(rows.begin(), rows.end(), f.cursorRow);
    if (f.cursorShown && cursorLine != rows.end()) {
      move(static_cast<int>(cursorLine - rows.begin()), f.cursorColumn - 1);
      curs_set(1);
    } else {
      curs_set(0);
    }
  }
  refresh();
  shownVersion_ = f.version;
  lastPresent_ = now;
  ++presents_;
  lastPresentSeconds_ = seconds() - now;
  presentCost_.add(lastPresentSeconds_);
}

void TerminalFrontEnd::pump(console::Console& console) {
  const double now = seconds();
  // At most once a millisecond keeps check points cheap; during a move once
  // in 10 ms, as the window does.
  if (now - lastPoll_ < (console.inMotion() ? 0.010 : 0.001)) return;
  lastPoll_ = now;
  readInput(console);
  if (!console.inMotion()) present(console, false);
}

void TerminalFrontEnd::shortSlot(console::Console& console, double until) {
  // A fast move's frames, ten a second at most, each only if it ends
  // before the time given: only the cells that changed are drawn.
  const double now = seconds();
  if (now - lastMotionFrame_ < console::kMotionFrameSeconds || console.frame.version == shownVersion_) return;
  lastMotionFrame_ = now;
  // Timed apart from the whole presents (a new screen's would keep every
  // small one out).
  if (!console::shortSlotFits(console.now(), until, slotPresentCost_)) return;
  present(console, true);
  slotPresentCost_.add(lastPresentSeconds_);
}

void TerminalFrontEnd::beforeMove(console::Console& console) {
  // A new screen drawn before the first step: the move's own frames are
  // then a few cells each.
  if (console.frame.version == shownVersion_) return;
  std::size_t changed = shownCells_.size() == console.frame.cells.size() ? 0 : console.frame.cells.size();
  for (std::size_t i = 0; i < shownCells_.size() && changed <= console::kColumns; ++i)
    changed += !(console.frame.cells[i] == shownCells_[i]);
  if (changed > console::kColumns) present(console, true);
}

void TerminalFrontEnd::idle(console::Console& console, double deadline, console::IdleKind kind) {
  const bool busy = kind == console::IdleKind::Busy;
  // Inside a motor wait, only a present that ends before the time given,
  // and ten a second at most: each one draws the whole picture in braille.
  const double now = seconds();
  if (!busy) {
    present(console, true);
  } else if (now - lastMotionFrame_ >= console::kMotionFrameSeconds) {
    lastMotionFrame_ = now;
    if (console::motionFrameFits(console.now(), deadline, presentCost_)) present(console, true);
  }
  const double remaining = deadline - console.now();
  // A key wakes the poll at once. Waiting for a key, at most 0.25 s, so that
  // signals are seen soon; inside a motor wait, back by the deadline or by
  // the next frame (whole milliseconds, down): no wake-up in between.
  const double wait =
      busy ? std::min(remaining, lastMotionFrame_ + console::kMotionFrameSeconds - now) : std::min(remaining, 0.25);
  const int ms = static_cast<int>(std::max(0.0, wait * 1000));
  pollfd input = {0, POLLIN, 0};
  poll(&input, 1, busy ? ms : std::max(ms, 1));
  readInput(console);
  lastPoll_ = seconds();  // just read: the next check point need not read again
  if (kind == console::IdleKind::Key) present(console, false);
}

}  // namespace talverno::platform
