// The terminal back end: ncurses (wide) on /dev/tty. The 25-row screen is
// centred in the window with the border colour around it; keys are read as
// bytes with poll() and read() and decoded by the key decoder, so nothing
// spins while the program waits. The same wait sounds tones that had to
// wait for the one before, and takes up what signal handlers left: a
// window size change, a return from a stop.
#define NCURSES_NOMACROS
#define NCURSES_WIDECHAR 1
#include "platform/terminal/terminal_machine.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <term.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/terminal/give_back.h"
#include "platform/terminal/mouse_choice.h"
#include "platform/terminal/renditions.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo_keys.h"
#include "platform/terminal/terminfo_string.h"

// term.h defines short macros for capability names; none is used here.
#undef lines
#undef columns

namespace quelt {

namespace {

using SteadyClock = std::chrono::steady_clock;

bool Set(const char* value) { return value != nullptr && *value != '\0'; }

// A wait for poll(), rounded up so that it never wakes before the time.
int CeilMs(SteadyClock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

// The terminal is gone: end as a hang-up would.
[[noreturn]] void TerminalGone() {
  std::raise(SIGHUP);
  ::_exit(128 + SIGHUP);
}

// The capabilities the give-back bytes are made of.
GiveBackCapabilities GiveBackCapabilitiesOfTerminal() {
  return {TerminfoString("sgr0"), TerminfoString("op"),    TerminfoString("csr"),  TerminfoString("cup"),
          TerminfoString("el"),   TerminfoString("cnorm"), TerminfoString("rmkx"), TerminfoString("rmcup")};
}

// The window's size as the terminal reports it; nothing when it reports
// none (0 rows or 0 columns) or cannot be asked.
std::optional<WindowSize> ReportedWindowSize(int tty) {
  winsize size{};
  if (::ioctl(tty, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

// The size curses starts at where the window cannot be held (too large, or
// too large for the memory there is): the title's size.
constexpr WindowSize kFallbackSize{80, 24};

// Starts curses on the terminal. Its size is the window's own, read from
// the terminal (never from LINES and COLUMNS, which may be stale: a shell
// sets them once and keeps them); a terminal that reports none gets the
// entry's lines# and cols#, else 80x24. Where `fallback` is set, curses
// starts at that size whatever the window's: LINES and COLUMNS, which
// curses then takes over the window's size, are set for the call alone.
// Either way curses reads the size from the terminal alone afterwards.
::screen* NewTerm(std::FILE* out, std::FILE* in, std::optional<WindowSize> fallback) {
  if (!fallback) {
    use_env(FALSE);
    use_tioctl(TRUE);
    return newterm(nullptr, out, in);
  }
  std::optional<std::string> saved[2];
  const char* names[2] = {"LINES", "COLUMNS"};
  const int values[2] = {fallback->height, fallback->width};
  for (int i = 0; i < 2; ++i) {
    if (const char* value = std::getenv(names[i])) saved[i] = value;
    ::setenv(names[i], std::to_string(values[i]).c_str(), 1);
  }
  use_env(TRUE);
  use_tioctl(FALSE);
  ::screen* screen = newterm(nullptr, out, in);
  for (int i = 0; i < 2; ++i) {
    if (saved[i]) {
      ::setenv(names[i], saved[i]->c_str(), 1);
    } else {
      ::unsetenv(names[i]);
    }
  }
  use_env(FALSE);
  use_tioctl(TRUE);
  return screen;
}

// The character a cell shows. Where the locale cannot show the PC glyph in
// one column (a non-UTF-8 locale), a '?' keeps the layout.
wchar_t Shown(uint8_t code) {
  const auto glyph = static_cast<wchar_t>(Cp437ToUnicode(code));
  if (glyph < 0x20 || glyph == 0x7F) return L' ';  // a control character would move the cursor
  return ::wcwidth(glyph) == 1 ? glyph : L'?';
}

// The curses attributes of a look's rendition:: bits.
attr_t CursesAttributes(uint8_t attributes) {
  attr_t curses = A_NORMAL;
  if ((attributes & rendition::kBold) != 0) curses |= A_BOLD;
  if ((attributes & rendition::kBlink) != 0) curses |= A_BLINK;
  if ((attributes & rendition::kUnderline) != 0) curses |= A_UNDERLINE;
  if ((attributes & rendition::kReverse) != 0) curses |= A_REVERSE;
  return curses;
}

// One curses cell: a character in a look, and `mark` (the cursor's) on it.
void SetCell(cchar_t& cell, wchar_t character, const Look& look, attr_t mark = A_NORMAL) {
  const wchar_t text[2] = {character, L'\0'};
  setcchar(&cell, text, CursesAttributes(look.attributes) | mark, look.pair, nullptr);
}

int EscapeDelayMs() {
  const char* value = std::getenv("ESCDELAY");
  if (!Set(value)) return 25;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return 25;
  return static_cast<int>(ms);
}

// What the terminal type tells before the screen is set up.
struct TerminalType {
  bool monochrome = false;
  bool mouse = false;
  GiveBackCapabilities giveBack;
  std::vector<KeySequence> keys;
};

// Looks the terminal type up with setupterm alone, so that a bad TERM is
// reported here instead of by the library's own exit, and every refusal
// comes before anything is written to the terminal.
std::optional<TerminalType> CheckTerminalType(int tty, const TerminalOptions& options, std::string& error) {
  const char* type = std::getenv("TERM");
  if (type == nullptr) {
    error = "TERM is not set; set it to the type of your terminal";
    return std::nullopt;
  }
  if (*type == '\0') {
    error = "TERM is set but empty; set it to the type of your terminal, such as xterm-256color";
    return std::nullopt;
  }
  int status = 0;
  if (setupterm(type, tty, &status) != OK) {
    // setupterm's status 1: the entry is found, but for a printing terminal.
    const std::string name(type);
    error = status == 1 ? "terminal type '" + name + "' is a printing terminal and cannot move the cursor; QUELT needs a full-screen terminal"
                        : "unknown terminal type '" + name + "'";
    return std::nullopt;
  }
  TerminalType found;
  const bool addressable = !TerminfoString("cup").empty();
  const int colours = tigetnum("colors");
  found.monochrome = colours < 8 || (options.honourNoColor && Set(std::getenv("NO_COLOR")));
  found.giveBack = GiveBackCapabilitiesOfTerminal();
  found.keys = KeyTableForCurrentTerminal();
  const std::string mouseKey = TerminfoString("kmous");
  found.mouse = options.mouse && AsksForMouse({mouseKey, type, Set(std::getenv("TMUX")), &found.keys});
  del_curterm(cur_term);
  if (!addressable) {
    error = "terminal type '" + std::string(type) + "' cannot move the cursor; QUELT needs a full-screen terminal";
    return std::nullopt;
  }
  if (options.needColours && colours < 8) {
    error = "terminal type '" + std::string(type) + "' cannot show colours; that display kind needs them";
    return std::nullopt;
  }
  return found;
}

}  // namespace

// Curses cells for the grid's cells: the glyph of each character code and
// the look of each attribute byte, colour pairs made on first use.
struct TerminalMachine::Painter {
  Painter(bool monochrome, int colours, int pairs)
      : renditions(monochrome, colours, pairs,
                   [](short pair, short foreground, short background) {
                     return init_pair(pair, foreground, background) == OK;
                   }) {
    // Looked up once: wcwidth for every cell of every screen costs more than
    // the rest of the drawing.
    for (int code = 0; code < 256; ++code) glyphs[code] = Shown(static_cast<uint8_t>(code));
  }

  // Window columns span.first..span.last of grid row `row` (0-based; outside
  // the grid: the border) as curses cells, the cursor's mark on window
  // column `cursorX` (-1: not in this row). Most of a screen is runs of one
  // blank, so a repeated cell is copied rather than made again.
  void LayRow(const ScreenGrid& grid, int row, int left, Span span, int cursorX, std::vector<cchar_t>& line) {
    const bool inGridRow = row >= 0 && row < kScreenRows;
    const Look border = renditions.ForBorder(grid.border);
    bool previousInside = false;
    Cell previous;
    for (int x = span.first; x <= span.last; ++x) {
      const int column = x - left;
      const bool inside = inGridRow && column >= 0 && column < grid.width;
      const Cell cell = inside ? grid.cells[row][column] : Cell{' ', 0};
      const bool marked = x == cursorX;
      if (x > span.first && !marked && x - 1 != cursorX && inside == previousInside && cell == previous) {
        line[x] = line[x - 1];
        continue;
      }
      previousInside = inside;
      previous = cell;
      const Look look = inside ? renditions.ForAttribute(cell.attribute) : border;
      SetCell(line[x], look.blank ? L' ' : glyphs[cell.character], look, marked ? cursorMark : A_NORMAL);
    }
  }

  Renditions renditions;
  std::array<wchar_t, 256> glyphs{};  // the character each code shows
  // The PC's cursor, an underline in the colour of the character under it,
  // drawn into the cell; A_NORMAL where the terminal cannot underline, and
  // its own cursor shows instead.
  attr_t cursorMark = A_NORMAL;
};

std::unique_ptr<TerminalMachine> TerminalMachine::Open(std::string& error, const TerminalOptions& options) {
  if (inUse_) {
    error = "the terminal is already in use";
    return nullptr;
  }
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    error = "no controlling terminal";
    return nullptr;
  }
  std::optional<TerminalType> type = CheckTerminalType(tty, options, error);
  termios saved{};
  if (type && ::tcgetattr(tty, &saved) != 0) {
    error = std::string("cannot read the terminal's modes: ") + std::strerror(errno);
    type.reset();
  }
  if (!type) {
    ::close(tty);
    return nullptr;
  }
  std::unique_ptr<TerminalMachine> machine(new TerminalMachine(tty, saved, type->monochrome, type->mouse,
                                                               std::move(type->giveBack)));
  if (!machine->Start(std::move(type->keys), error)) return nullptr;
  return machine;
}

std::optional<bool> TerminalMachine::DecideMonochrome(std::string& error) {
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (tty < 0) {
    error = "no controlling terminal";
    return std::nullopt;
  }
  TerminalOptions options;
  options.mouse = false;
  const std::optional<TerminalType> type = CheckTerminalType(tty, options, error);
  ::close(tty);
  if (!type) return std::nullopt;
  return type->monochrome;
}

void TerminalMachine::SetSignalCleanup(void (*hook)()) { terminal_signals::SetCleanup(hook); }

TerminalMachine::TerminalMachine(int tty, const termios& saved, bool monochrome, bool mouse,
                                 GiveBackCapabilities giveBack)
    : tty_(tty),
      saved_(saved),
      monochrome_(monochrome),
      mouse_(mouse),
      giveBack_(std::move(giveBack)),
      escapeDelayMs_(EscapeDelayMs()) {
  inUse_ = true;
}

TerminalMachine::~TerminalMachine() {
  Restore();
  terminal_signals::Uninstall();
  for (int fd : {wakeRead_, wakeWrite_, tty_}) {
    if (fd >= 0) ::close(fd);
  }
  inUse_ = false;
}

bool TerminalMachine::Start(std::vector<KeySequence> keys, std::string& error) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  const std::optional<WindowSize> reported = ReportedWindowSize(tty_);
  // The handlers go in before newterm, which then leaves them alone.
  terminal_signals::Install(tty_, saved_, GiveBackBytes(giveBack_, reported ? reported->height : 0, mouse_),
                            wakeWrite_);

  out_ = ::fdopen(::dup(tty_), "w");
  in_ = ::fdopen(::dup(tty_), "r");
  if (out_ == nullptr || in_ == nullptr) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return false;
  }
  // From here a signal gives the terminal back. The ending signals and
  // Ctrl-Z wait until curses has set the terminal up, so that they never
  // give back a terminal curses has not yet taken.
  terminal_signals::SetActive(true);
  const terminal_signals::HeldSignals held;
  // Curses starts at the window's size unless it could not hold it; where
  // even that fails for want of memory, at the fallback size, and the
  // notice then says the window's size could not be taken.
  const bool holdable = !reported || !TooLargeToDraw(*reported);
  screen_ = NewTerm(out_, in_, holdable ? std::nullopt : std::optional(kFallbackSize));
  if (screen_ == nullptr && holdable && reported) {
    ::__fpurge(out_);
    screen_ = NewTerm(out_, in_, kFallbackSize);
    cannotFollow_ = screen_ != nullptr;
  }
  if (screen_ == nullptr) {
    // What a failed newterm left in the buffer (it sends the entry's
    // alternate-charset switch first) must not reach the terminal before
    // the message.
    ::__fpurge(out_);
    terminal_signals::SetActive(false);  // nothing to give back
    error = "cannot start the terminal of type '" + std::string(std::getenv("TERM")) + "'";
    return false;
  }
  SetProgramModes();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  typeahead(-1);  // draw whole screens even while keys are waiting
  curs_set(0);
  SendMouseMode(true);

  int colours = 0;
  int pairs = 0;
  if (!monochrome_ && has_colors() && start_color() == OK) {
    colours = COLORS;
    pairs = COLOR_PAIRS;
  } else {
    monochrome_ = true;  // the colours cannot be set after all
  }
  painter_ = std::make_unique<Painter>(monochrome_, colours, pairs);
  // The terminal's own cursor has the terminal's colour, which may be the
  // colour of the cells under it (black in urxvt's default colours on the
  // screens' black): the cursor is drawn as the PC drew it instead.
  if (!TerminfoString("smul").empty()) painter_->cursorMark = A_UNDERLINE;
  // Mouse reports asked for may come in the older form from a terminal
  // that does not know the SGR one: the decoder then takes those whole.
  decoder_ = std::make_unique<KeyDecoder>(std::move(keys), mouse_);
  window_ = reported.value_or(WindowSize{COLS, LINES});
  SetGiveBackBytes();
  FollowWindowSize();
  return true;
}

// Keys one by one as typed, no echo, CR left as it is. The signal keys stay
// on: Ctrl-C, Ctrl-\ and Ctrl-Z do what they do in any program. The rest is
// as raw mode has it: Ctrl-S, Ctrl-Q, Ctrl-V and a break reach the program
// as keys, if at all.
void TerminalMachine::SetProgramModes() {
  cbreak();
  noecho();
  nonl();
  termios modes{};
  if (::tcgetattr(tty_, &modes) == 0) {
    modes.c_iflag &= ~static_cast<tcflag_t>(IXON | BRKINT | PARMRK);
    modes.c_lflag &= ~static_cast<tcflag_t>(IEXTEN);
    ::tcsetattr(tty_, TCSANOW, &modes);
  }
  def_prog_mode();  // what curses puts back when it takes the terminal again
}

void TerminalMachine::Restore() {
  if (screen_ != nullptr) {
    const terminal_signals::HeldSignals held;
    if (window_ == WindowSize{COLS, LINES}) {
      SendMouseMode(false);
      keypad(stdscr, FALSE);  // sends rmkx
      curs_set(1);
      endwin();
    } else {
      // Curses holds less than the window (one too large for it): its
      // ending would put the cursor on its own last row and leave the
      // scroll region it set over its own rows. The bytes the signal
      // handlers write, made for the whole window, end it instead.
      EndCursesUnseen();
      std::fputs(GiveBackBytes(giveBack_, window_.height, mouse_).c_str(), out_);
      std::fflush(out_);
    }
    delscreen(screen_);
    screen_ = nullptr;
    ::tcsetattr(tty_, TCSADRAIN, &saved_);
    // Given back: a signal held meanwhile must not give it back again.
    terminal_signals::SetActive(false);
  }
  for (std::FILE** file : {&out_, &in_}) {
    if (*file != nullptr) std::fclose(*file);
    *file = nullptr;
  }
  terminal_signals::SetActive(false);
}

// What the signal handlers write to give the terminal back, for the window
// as it is now.
void TerminalMachine::SetGiveBackBytes() {
  terminal_signals::SetRestoreBytes(GiveBackBytes(giveBack_, window_.height, mouse_));
}

// --- The screen ------------------------------------------------------------

void TerminalMachine::Present(const ScreenGrid& grid) {
  if (screen_ == nullptr) return;
  FollowSignals();
  grid_ = grid;
  haveGrid_ = true;
  Draw();
}

void TerminalMachine::Draw() {
  if (!haveGrid_) return;
  const terminal_signals::HeldSignals held;
  notice_ = cannotFollow_ ? Notice::kCannotFollow : NoticeFor(grid_.width, window_);
  if (notice_ != Notice::kNone) {
    DrawNotice();
  } else {
    DrawGrid();
  }
  refresh();
}

// With 24 lines row 25 falls below the window: no screen uses it.
int TerminalMachine::GridTop() const { return LINES >= kScreenRows ? (LINES - kScreenRows) / 2 : 0; }
int TerminalMachine::GridLeft() const { return (COLS - grid_.width) / 2; }

void TerminalMachine::DrawGrid() {
  const int top = GridTop();
  const int left = GridLeft();
  const bool whole = !drawnValid_ || !SameFrame(drawn_, grid_);
  const std::optional<WindowCell> place = CursorPlace(top, left);
  const std::optional<WindowCell> mark = painter_->cursorMark != A_NORMAL ? place : std::nullopt;
  std::vector<cchar_t> line(static_cast<size_t>(COLS));
  for (int y = 0; y < LINES; ++y) {
    const int row = y - top;  // 0-based grid row
    const bool inGrid = row >= 0 && row < kScreenRows;
    // Unless the whole window is drawn, only the span of changed cells and
    // of the cursor's mark, where it was and where it goes.
    Span span{0, COLS - 1};
    if (!whole) {
      std::optional<Span> changed = inGrid ? ChangedColumns(drawn_, grid_, row) : std::nullopt;
      if (changed) changed = Span{left + changed->first, left + changed->last};
      for (const std::optional<WindowCell>& cell : {drawnMark_, mark}) {
        if (cell && cell->y == y) changed = Widen(changed, cell->x);
      }
      if (!changed) continue;
      span = *changed;
    }
    painter_->LayRow(grid_, row, left, span, mark && mark->y == y ? mark->x : -1, line);
    mvadd_wchnstr(y, span.first, line.data() + span.first, span.last - span.first + 1);
  }
  drawnValid_ = true;
  drawn_ = grid_;
  drawnMark_ = mark;
  if (place) move(place->y, place->x);
  // The terminal's own cursor only where the mark cannot be drawn.
  curs_set(place && !mark ? 1 : 0);
}

// The window cell of the grid's cursor, when it is shown and in the window.
std::optional<TerminalMachine::WindowCell> TerminalMachine::CursorPlace(int top, int left) const {
  const int y = top + grid_.cursorRow - 1;
  const int x = left + grid_.cursorColumn - 1;
  if (!grid_.cursorShown || y < 0 || y >= LINES || x < 0 || x >= COLS) return std::nullopt;
  return WindowCell{y, x};
}

void TerminalMachine::DrawNotice() {
  const std::vector<std::string> rows = SizeNotice(notice_, grid_.width, window_, WindowSize{COLS, LINES});
  const Look look = painter_->renditions.ForAttribute(kNormalAttribute);
  std::vector<cchar_t> cells;
  for (int y = 0; y < LINES; ++y) {
    const std::string& text = rows[static_cast<size_t>(y)];
    cells.resize(text.size());
    for (size_t x = 0; x < text.size(); ++x) SetCell(cells[x], static_cast<wchar_t>(text[x]), look);
    mvadd_wchnstr(y, 0, cells.data(), static_cast<int>(cells.size()));
  }
  drawnValid_ = false;
  curs_set(0);
}

// Takes the window size from the terminal itself and lets curses follow it
// as far as it can: a window too large to draw is not handed to curses, and
// where curses cannot take a size it goes back to the one it had. Either
// way curses draws the notice in the part of the window it holds.
void TerminalMachine::FollowWindowSize() {
  const std::optional<WindowSize> reported = ReportedWindowSize(tty_);
  if (!reported) return;
  const bool changed = *reported != window_ || cannotFollow_;
  window_ = *reported;
  cannotFollow_ = false;
  if (!TooLargeToDraw(window_) && (window_.height != LINES || window_.width != COLS)) {
    const int rows = LINES;
    const int columns = COLS;
    if (resizeterm(window_.height, window_.width) != OK) {
      cannotFollow_ = true;
      resizeterm(rows, columns);
    }
  } else if (!changed) {
    return;
  }
  SetGiveBackBytes();
  clearok(curscr, TRUE);  // the terminal may have moved what it showed
  drawnValid_ = false;    // and the grid lies elsewhere in the window
}

// Takes up what came since the last draw: a return from a stop, a window
// size change, Ctrl-L. True when the screen is to be drawn again.
bool TerminalMachine::FollowSignals() {
  if (screen_ == nullptr) return false;
  bool draw = false;
  if (terminal_signals::TakeResume()) draw = Reenter();
  if (terminal_signals::TakeResize()) {
    FollowWindowSize();
    draw = true;
  }
  if (std::exchange(redrawAsked_, false)) {
    clearok(curscr, TRUE);
    drawnValid_ = false;
    draw = true;
  }
  return draw;
}

// Back from a stop: whoever had the terminal meanwhile (the shell, after
// Ctrl-Z or SIGSTOP) set its own modes and screen. After Ctrl-Z the stop
// handler has given the terminal back already, so curses must not end it a
// second time: its ending, which would clear the shell's last line and
// leave the alternate screen again, is written to /dev/null, and only its
// state changes. Its next refresh then takes the terminal back as it does
// after any ending of its own: the program's modes, the alternate screen,
// the scroll region, every cell. After SIGSTOP the same does no harm.
// Keypad mode and the mouse reports are asked for again after it.
// False, and nothing done, while the program is still in the background:
// its return to the foreground brings another SIGCONT.
bool TerminalMachine::Reenter() {
  if (::tcgetpgrp(tty_) != ::getpgrp()) return false;
  const terminal_signals::HeldSignals held;
  FollowWindowSize();
  EndCursesUnseen();
  clearok(curscr, TRUE);
  drawnValid_ = false;
  terminal_signals::SetActive(true);
  if (haveGrid_) {
    Draw();
  } else {
    refresh();
  }
  // On the program's screen again: keypad mode and the mouse reports.
  keypad(stdscr, TRUE);
  SendMouseMode(true);
  return true;
}

// Curses' endwin with its output sent nowhere: curses takes the terminal
// for given back, as it already is.
void TerminalMachine::EndCursesUnseen() {
  std::fflush(out_);
  const int output = ::fileno(out_);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0 || ::dup3(nowhere, output, O_CLOEXEC) < 0) {
    // Without /dev/null the ending is written after all.
    if (nowhere >= 0) ::close(nowhere);
    endwin();
    return;
  }
  endwin();
  std::fflush(out_);
  ::dup3(tty_, output, O_CLOEXEC);
  ::close(nowhere);
}

// --- The keyboard ----------------------------------------------------------

KeyStroke TerminalMachine::ReadKeyStroke() {
  for (;;) {
    if (FollowSignals()) Draw();
    DropHiddenStrokes();
    if (!strokes_.empty()) {
      const KeyStroke stroke = strokes_.front();
      strokes_.pop_front();
      return stroke;
    }
    const bool pending = decoder_->Pending();
    if (!WaitForInput(pending ? escapeDelayMs_ : -1) && pending) {
      decoder_->TimeOut();
      CollectStrokes();
    }
  }
}

bool TerminalMachine::KeyStrokeWaiting() {
  if (FollowSignals()) Draw();
  if (strokes_.empty()) {
    pollfd ready{tty_, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) ReadAvailable();
  }
  DropHiddenStrokes();
  // Held bytes of a sequence become at least one stroke, at the latest when
  // the escape delay runs out.
  return !strokes_.empty() || decoder_->Pending();
}

// While the notice hides the screen no key may act, for the user cannot see
// what it would do: strokes are dropped, and Esc ends the run unwritten.
// Done as strokes come in, by what the window showed then, and again as
// they are taken, by what it shows now.
void TerminalMachine::DropHiddenStrokes() {
  if (notice_ == Notice::kNone) return;
  while (!strokes_.empty()) {
    const KeyStroke stroke = strokes_.front();
    strokes_.pop_front();
    if (stroke == keys::Esc) throw QuitRequest{};
  }
}

// Waits for bytes or a wake-up from a signal handler, at most timeoutMs
// (-1: no limit), and sounds waiting tones as they fall due meanwhile.
// False when the time ran out.
bool TerminalMachine::WaitForInput(int timeoutMs) {
  const SteadyClock::time_point end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (int failures = 0;;) {
    SoundDueTone();
    const SteadyClock::time_point now = SteadyClock::now();
    int wait = timeoutMs < 0 ? -1 : CeilMs(end - now);
    bool forTone = false;
    if (const std::optional<SteadyClock::duration> due = tones_.UntilDue(now)) {
      const int toneWait = CeilMs(*due);
      forTone = wait < 0 || toneWait < wait;
      if (forTone) wait = toneWait;
    }
    std::array<pollfd, 2> ready{pollfd{tty_, POLLIN, 0}, pollfd{wakeRead_, POLLIN, 0}};
    const int count = ::poll(ready.data(), ready.size(), wait);
    if (count == 0 && forTone) continue;
    if (count == 0) return false;
    if (count < 0 && errno == EINTR) return true;  // a signal: look again
    if (count < 0) {
      // poll() itself failing (no memory) is given a second and then taken
      // for the terminal's end, never retried at once or for ever.
      if (++failures > 100) TerminalGone();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (ready[1].revents != 0) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (ready[0].revents != 0) ReadAvailable();
    return true;
  }
}

void TerminalMachine::ReadAvailable() {
  uint8_t bytes[256];
  const ssize_t count = ::read(tty_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) TerminalGone();
  for (ssize_t i = 0; i < count; ++i) decoder_->Feed(bytes[i]);
  CollectStrokes();
}

void TerminalMachine::CollectStrokes() {
  while (const std::optional<KeyStroke> stroke = decoder_->Next()) {
    // Ctrl-L is the terminal's own key: the whole screen drawn again.
    if (*stroke == keys::CtrlL) {
      redrawAsked_ = true;
      continue;
    }
    strokes_.push_back(stroke->IsClick() ? OnGrid(*stroke) : *stroke);
  }
  DropHiddenStrokes();
}

// A click on the terminal's cell becomes a click on the grid's cell, or a
// stroke of no key at all off the grid (the border, the margins).
KeyStroke TerminalMachine::OnGrid(KeyStroke click) const {
  if (!haveGrid_) return KeyStroke{};
  const int row = click.clickRow - GridTop();
  const int column = click.clickColumn - GridLeft();
  if (row < 1 || row > kScreenRows || column < 1 || column > grid_.width) return KeyStroke{};
  return KeyStroke{0, 0, static_cast<uint16_t>(row), static_cast<uint16_t>(column)};
}

void TerminalMachine::SendMouseMode(bool on) {
  if (!mouse_ || out_ == nullptr) return;
  std::fputs(on ? kMouseReportsOn : kMouseReportsOff, out_);
  std::fflush(out_);
}

// --- Tone and date -----------------------------------------------------------

void TerminalMachine::Tone() {
  if (screen_ == nullptr || !tones_.Ask(SteadyClock::now())) return;
  const terminal_signals::HeldSignals held;
  beep();
}

void TerminalMachine::SoundDueTone() {
  if (screen_ == nullptr || !tones_.Due(SteadyClock::now())) return;
  const terminal_signals::HeldSignals held;
  beep();
}

Date TerminalMachine::Today() const { return SystemToday(); }

}  // namespace quelt
