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
#include "platform/terminal/renditions.h"
#include "platform/terminal/screen_diff.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminfo_keys.h"

// term.h defines short macros for capability names; none is used here.
#undef lines
#undef columns

namespace quelt {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr KeyStroke kEscStroke{27, scan::kEsc};
// Ctrl+L: character 12 on the L key.
constexpr KeyStroke kCtrlL{12, 38};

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

// A terminfo string with its padding ("$<5>") taken out, or "" when absent.
std::string Capability(const char* name) {
  const char* value = tigetstr(name);
  if (value == nullptr || value == reinterpret_cast<const char*>(-1)) return {};
  std::string text;
  for (const char* p = value; *p != '\0'; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end != nullptr) {
        p = end;
        continue;
      }
    }
    text += *p;
  }
  return text;
}

// Mouse reports: presses and releases (1000), in the SGR form (1006) that
// has no limit on the column and the row.
constexpr const char* kMouseOn = "\x1b[?1000h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1000l";

// What a signal handler writes to give the terminal back, as endwin would,
// the mouse reports switched off first.
std::string RestoreBytes(bool mouse) {
  std::string bytes = (mouse ? std::string(kMouseOff) : std::string()) + Capability("sgr0") + Capability("cnorm") +
                      Capability("rmkx");
  const std::string normalScreen = Capability("rmcup");
  return normalScreen.empty() ? bytes + "\r\n" : bytes + normalScreen;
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

// One curses cell: a character in a look.
void SetCell(cchar_t& cell, wchar_t character, const Look& look) {
  const wchar_t text[2] = {character, L'\0'};
  setcchar(&cell, text, CursesAttributes(look.attributes), look.pair, nullptr);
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
  std::string restoreBytes;
};

// Whether the terminal sends mouse reports in the SGR form when asked:
// its entry says so (the mouse key is the SGR report's start), or it is
// tmux, which has done so for years though its entry names the older form.
// A terminal that would answer in the older form, whose bytes could pass for
// typed characters, is never asked.
bool ReportsSgrMouse(const char* type) {
  return Capability("kmous") == "\x1b[<" || std::string_view(type).starts_with("tmux");
}

// Looks the terminal type up with setupterm alone, so that a bad TERM is
// reported here instead of by the library's own exit, with the terminal
// untouched.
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
    error = "unknown terminal type '" + std::string(type) + "'";
    return std::nullopt;
  }
  TerminalType found;
  const bool addressable = !Capability("cup").empty();
  const int colours = tigetnum("colors");
  found.monochrome = colours < 8 || (options.honourNoColor && Set(std::getenv("NO_COLOR")));
  found.mouse = options.mouse && ReportsSgrMouse(type);
  found.restoreBytes = RestoreBytes(found.mouse);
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
  // the grid: the border) as curses cells. Most of a screen is runs of one
  // blank, so a repeated cell is copied rather than made again.
  void LayRow(const ScreenGrid& grid, int row, int left, Span span, std::vector<cchar_t>& line) {
    const bool inGridRow = row >= 0 && row < kScreenRows;
    const Look border = renditions.ForBorder(grid.border);
    bool previousInside = false;
    Cell previous;
    for (int x = span.first; x <= span.last; ++x) {
      const int column = x - left;
      const bool inside = inGridRow && column >= 0 && column < grid.width;
      const Cell cell = inside ? grid.cells[row][column] : Cell{' ', 0};
      if (x > span.first && inside == previousInside && cell == previous) {
        line[x] = line[x - 1];
        continue;
      }
      previousInside = inside;
      previous = cell;
      const Look look = inside ? renditions.ForAttribute(cell.attribute) : border;
      SetCell(line[x], look.blank ? L' ' : glyphs[cell.character], look);
    }
  }

  Renditions renditions;
  std::array<wchar_t, 256> glyphs{};  // the character each code shows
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
  std::unique_ptr<TerminalMachine> machine(
      new TerminalMachine(tty, saved, type->monochrome, type->mouse, std::move(type->restoreBytes)));
  if (!machine->Start(error)) return nullptr;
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
                                 std::string restoreBytes)
    : tty_(tty),
      saved_(saved),
      monochrome_(monochrome),
      mouse_(mouse),
      restoreBytes_(std::move(restoreBytes)),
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

bool TerminalMachine::Start(std::string& error) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return false;
  }
  wakeRead_ = wake[0];
  wakeWrite_ = wake[1];
  // The handlers go in before newterm, which then leaves them alone.
  terminal_signals::Install(tty_, saved_, restoreBytes_, wakeWrite_);

  out_ = ::fdopen(::dup(tty_), "w");
  in_ = ::fdopen(::dup(tty_), "r");
  if (out_ == nullptr || in_ == nullptr) {
    error = std::string("cannot use the terminal: ") + std::strerror(errno);
    return false;
  }
  // From here a signal gives the terminal back; undoing a step not yet taken
  // does no harm.
  terminal_signals::SetActive(true);
  // The window's size comes from the terminal alone, through
  // FollowWindowSize, so curses never starts at a size it cannot hold.
  use_env(FALSE);
  screen_ = newterm(nullptr, out_, in_);
  if (screen_ == nullptr) {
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
  decoder_ = std::make_unique<KeyDecoder>(KeyTableForCurrentTerminal());
  window_ = WindowSize{COLS, LINES};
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
    SendMouseMode(false);
    keypad(stdscr, FALSE);  // sends rmkx
    curs_set(1);
    endwin();
    delscreen(screen_);
    screen_ = nullptr;
    ::tcsetattr(tty_, TCSADRAIN, &saved_);
  }
  for (std::FILE** file : {&out_, &in_}) {
    if (*file != nullptr) std::fclose(*file);
    *file = nullptr;
  }
  terminal_signals::SetActive(false);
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
  std::vector<cchar_t> line(static_cast<size_t>(COLS));
  for (int y = 0; y < LINES; ++y) {
    const int row = y - top;  // 0-based grid row
    const bool inGrid = row >= 0 && row < kScreenRows;
    // Unless the whole window is drawn, only the span of changed cells.
    Span span{0, COLS - 1};
    if (!whole) {
      const std::optional<Span> changed = inGrid ? ChangedColumns(drawn_, grid_, row) : std::nullopt;
      if (!changed) continue;
      span = Span{left + changed->first, left + changed->last};
    }
    painter_->LayRow(grid_, row, left, span, line);
    mvadd_wchnstr(y, span.first, line.data() + span.first, span.last - span.first + 1);
  }
  drawnValid_ = true;
  drawn_ = grid_;
  PlaceCursor(top, left);
}

void TerminalMachine::PlaceCursor(int top, int left) {
  const int y = top + grid_.cursorRow - 1;
  const int x = left + grid_.cursorColumn - 1;
  const bool visible = grid_.cursorShown && y >= 0 && y < LINES && x >= 0 && x < COLS;
  if (visible) move(y, x);
  curs_set(visible ? 1 : 0);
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
  winsize size{};
  if (::ioctl(tty_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  const WindowSize now{size.ws_col, size.ws_row};
  const bool changed = now != window_ || cannotFollow_;
  window_ = now;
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
// Ctrl-Z or SIGSTOP) set its own modes and screen. Curses is told the
// terminal was given back, and its next draw then puts the program's modes,
// the alternate screen and every cell back; keypad mode is sent again.
// False, and nothing done, while the program is still in the background:
// its return to the foreground brings another SIGCONT.
bool TerminalMachine::Reenter() {
  if (::tcgetpgrp(tty_) != ::getpgrp()) return false;
  const terminal_signals::HeldSignals held;
  FollowWindowSize();
  endwin();
  keypad(stdscr, TRUE);
  SendMouseMode(true);
  clearok(curscr, TRUE);
  drawnValid_ = false;
  if (!haveGrid_) refresh();
  return true;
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
    if (stroke == kEscStroke) throw QuitRequest{};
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
    if (*stroke == kCtrlL) {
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
  std::fputs(on ? kMouseOn : kMouseOff, out_);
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
