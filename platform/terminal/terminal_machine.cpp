// The terminal machine: the terminal taken (its type checked, the signal
// handlers in, curses started at the window's size, the program's modes
// set) and given back on every way out; the window's size followed, and the
// return from a stop (what the signal handlers left taken up in the key
// wait and before a draw); and the painter and the key input brought
// together, for a click's cell and the strokes dropped while the notice
// shows; and the conversation with the terminal: the questions asked first,
// the mouse asked for once the answer says it is safe, and on the way out
// a wait only for what can still come.
#include "platform/terminal/terminal_machine.h"

#include <curses.h>
#include <fcntl.h>
#include <stdio_ext.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/pc_palette.h"
#include "platform/terminal/give_back.h"
#include "platform/terminal/key_input.h"
#include "platform/terminal/mouse_choice.h"
#include "platform/terminal/painting.h"
#include "platform/terminal/reply_drain.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_signals.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/terminfo_string.h"

namespace quelt {

namespace {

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

// Whether an underline shows on this terminal: the entry can start one
// (smul), and, on cells drawn in colour, does not say that underline and
// colour cannot go together (ncv's underline bit, as on the Linux console
// and PuTTY, where curses then leaves the underline out).
bool UnderlineShows(bool inColour) {
  constexpr int kNoColourUnderline = 2;  // ncv's bit for underline
  if (TerminfoString("smul").empty()) return false;
  const int noColourVideo = tigetnum("ncv");
  return !inColour || noColourVideo < 0 || (noColourVideo & kNoColourUnderline) == 0;
}

// The window's size as the terminal reports it; nothing when it reports
// none (0 rows or 0 columns) or cannot be asked.
std::optional<WindowSize> ReportedWindowSize(int tty) {
  winsize size{};
  if (::ioctl(tty, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

// Curses' endwin with its output (to `out`, a stream on `tty`) sent
// nowhere: curses takes the terminal for given back, as it already is.
void EndCursesUnseen(std::FILE* out, int tty) {
  std::fflush(out);
  const int output = ::fileno(out);
  const int nowhere = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (nowhere < 0 || ::dup3(nowhere, output, O_CLOEXEC) < 0) {
    // Without /dev/null the ending is written after all.
    if (nowhere >= 0) ::close(nowhere);
    endwin();
    return;
  }
  endwin();
  std::fflush(out);
  ::dup3(tty, output, O_CLOEXEC);
  ::close(nowhere);
}

}  // namespace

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
  machine->ownPalette_ = options.ownPalette;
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

TerminalMachine::TerminalMachine(int tty, const termios& saved, bool monochrome, bool mouseWanted,
                                 GiveBackCapabilities giveBack)
    : tty_(tty),
      saved_(saved),
      monochrome_(monochrome),
      mouseWanted_(mouseWanted),
      giveBack_(std::move(giveBack)) {
  inUse_ = true;
}

TerminalMachine::~TerminalMachine() {
  Restore();
  terminal_signals::Uninstall();
  input_.reset();  // the wake pipe, which the handlers wrote to
  ::close(tty_);
  inUse_ = false;
}

bool TerminalMachine::Start(std::vector<KeySequence> keys, std::string& error) {
  // Mouse reports asked for may come in the older form from a terminal
  // that does not know the SGR one: the decoder then takes those whole.
  input_ = KeyInput::Open(tty_, std::move(keys), mouseWanted_, [this] { Beep(); }, error);
  if (!input_) return false;
  const std::optional<WindowSize> reported = ReportedWindowSize(tty_);
  // The handlers go in before newterm, which then leaves them alone.
  terminal_signals::Install(tty_, saved_, GiveBackBytes(giveBack_, reported ? reported->height : 0, false),
                            input_->WakeFd());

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
  // Echo off first: an answer that came while the terminal still echoed
  // would be shown on it.
  AskTerminal();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);
  typeahead(-1);  // draw whole screens even while keys are waiting
  curs_set(0);

  int colours = 0;
  int pairs = 0;
  if (!monochrome_ && has_colors() && start_color() == OK) {
    colours = COLORS;
    pairs = COLOR_PAIRS;
  } else {
    monochrome_ = true;  // the colours cannot be set after all
  }
  // The terminal's own cursor has the terminal's colour, which may be the
  // colour of the cells under it (black in urxvt's default colours on the
  // screens' black): the cursor is drawn as the PC drew it instead, where
  // the underline shows.
  painter_ = std::make_unique<Painter>(monochrome_, DepthFor(colours, ownPalette_), pairs, UnderlineShows(colours > 0));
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

// The questions, as the first output (curses has sent nothing yet; what
// newterm wrote waits in its buffer): the answers come in with the keys,
// and the mouse is asked for once they say it is safe (TakeAnswers).
// Asked only where the mouse would be: elsewhere nothing depends on them.
void TerminalMachine::AskTerminal() {
  if (!mouseWanted_) return;
  const terminal_signals::HeldSignals held;
  for (const char* byte = kStartQuestions; *byte != '\0';) {
    const ssize_t written = ::write(tty_, byte, std::strlen(byte));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // no question, no answer owed
    byte += written;
  }
  questionsAskedMs_ = MonotonicMs();
  terminal_signals::SetAnswerOwed(true, questionsAskedMs_);
}

// The terminal's answers: its identity, then the primary answer, after
// which the mouse is asked for, except from GNU screen (identity 83),
// wherever its STY went: while a program there has the mouse, screen holds
// a lone Esc until the next key comes, so Esc would not end a run. A
// terminal that never answers is never asked for the mouse, and so never
// makes an ending wait.
void TerminalMachine::TakeAnswers() {
  while (const std::optional<TerminalAnswer> answer = input_->TakeAnswer()) {
    if (!answer->IsDeviceAttributes()) continue;
    if (answer->secondary) {
      identity_ = answer->first;
      continue;
    }
    if (answered_ || !mouseWanted_) continue;  // not the start's
    answered_ = true;
    const terminal_signals::HeldSignals held;
    terminal_signals::SetAnswerOwed(false);
    if (identity_ == kGnuScreenIdentity) continue;
    roundTripMs_ = static_cast<int>(std::min<long>(MonotonicMs() - questionsAskedMs_, kDrainLimitMs));
    mouse_ = true;
    SetGiveBackBytes();
    terminal_signals::SetMouse(true, roundTripMs_);
    SendMouseMode(true);
  }
}

// What the terminal may still send, taken in while the program's modes
// hold (after the mouse is turned off): nothing is awaited unless something
// can still come, a click under way or the start's answers not yet in.
void TerminalMachine::DrainOnTheWayOut() {
  Outstanding outstanding;
  outstanding.mouseOn = mouse_;
  outstanding.reportUnderWay = input_->ButtonDown() || !input_->Unfinished().empty();
  outstanding.answerOwed = mouseWanted_ && !answered_;
  outstanding.sinceQuestionMs = MonotonicMs() - questionsAskedMs_;
  outstanding.roundTripMs = roundTripMs_;
  DrainReplies(tty_, PlanDrain(outstanding), input_->Unfinished());
}

void TerminalMachine::Restore() {
  if (screen_ != nullptr) {
    const terminal_signals::HeldSignals held;
    if (window_ == WindowSize{COLS, LINES}) {
      // The mouse off first, and what the terminal still sends taken in
      // while the program's modes hold.
      SendMouseMode(false);
      DrainOnTheWayOut();
      keypad(stdscr, FALSE);  // sends rmkx
      curs_set(1);
      endwin();
    } else {
      // Curses holds less than the window (one too large for it): its
      // ending would put the cursor on its own last row and leave the
      // scroll region it set over its own rows. The bytes the signal
      // handlers write, made for the whole window, end it instead.
      EndCursesUnseen(out_, tty_);
      std::fputs(GiveBackBytes(giveBack_, window_.height, mouse_).c_str(), out_);
      std::fflush(out_);
      DrainOnTheWayOut();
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

void TerminalMachine::SendMouseMode(bool on) {
  if (!mouse_ || out_ == nullptr) return;
  std::fputs(on ? kMouseReportsOn : kMouseReportsOff, out_);
  std::fflush(out_);
}

void TerminalMachine::Present(const ScreenGrid& grid) {
  if (screen_ == nullptr) return;
  FollowSignals();
  painter_->Take(grid);
  Draw();
}

void TerminalMachine::Draw() {
  if (!painter_->HasGrid()) return;
  const terminal_signals::HeldSignals held;
  painter_->Draw(window_, WindowSize{COLS, LINES}, cannotFollow_);
}

KeyStroke TerminalMachine::ReadKeyStroke() {
  for (;;) {
    if (FollowSignals()) Draw();
    DropHiddenStrokes();
    if (!strokes_.empty()) {
      const KeyStroke stroke = strokes_.front();
      strokes_.pop_front();
      return stroke;
    }
    input_->Wait();
    TakeAnswers();
    for (const KeyStroke stroke : input_->TakeStrokes()) {
      strokes_.push_back(stroke.IsClick() ? painter_->OnGrid(stroke) : stroke);
    }
    DropHiddenStrokes();
  }
}

// While the notice hides the screen no key may act, for the user cannot see
// what it would do: strokes are dropped, and Esc ends the run unwritten.
// Done as strokes come in, by what the window showed then, and again as
// they are taken, by what it shows now.
void TerminalMachine::DropHiddenStrokes() {
  if (painter_->Shown() == Notice::kNone) return;
  const bool esc = std::find(strokes_.begin(), strokes_.end(), keys::Esc) != strokes_.end();
  strokes_.clear();
  if (esc) throw QuitRequest{};
}

void TerminalMachine::Tone() {
  if (screen_ != nullptr) input_->Tone();
}

// A tone the key input sounds: none once the terminal is given back.
void TerminalMachine::Beep() {
  if (screen_ == nullptr) return;
  const terminal_signals::HeldSignals held;
  beep();
}

Date TerminalMachine::Today() const { return SystemToday(); }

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
  clearok(curscr, TRUE);    // the terminal may have moved what it showed
  painter_->ForgetDrawn();  // and the grid lies elsewhere in the window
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
  if (input_->TakeRedraw()) {
    clearok(curscr, TRUE);
    painter_->ForgetDrawn();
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
  EndCursesUnseen(out_, tty_);
  clearok(curscr, TRUE);
  painter_->ForgetDrawn();
  terminal_signals::SetActive(true);
  if (painter_->HasGrid()) {
    Draw();
  } else {
    refresh();
  }
  // On the program's screen again: keypad mode and the mouse reports.
  keypad(stdscr, TRUE);
  SendMouseMode(true);
  return true;
}

}  // namespace quelt
