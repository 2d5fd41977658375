// The window's size followed, and the return from a stop: what the signal
// handlers left (a size change, a SIGCONT) taken up in the key wait and
// before a draw, and Ctrl-L's full redraw.
#include <curses.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <utility>

#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_signals.h"

namespace quelt {

// The window's size as the terminal reports it; nothing when it reports
// none (0 rows or 0 columns) or cannot be asked.
std::optional<WindowSize> TerminalMachine::ReportedWindowSize() const {
  winsize size{};
  if (::ioctl(tty_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return std::nullopt;
  return WindowSize{size.ws_col, size.ws_row};
}

// Takes the window size from the terminal itself and lets curses follow it
// as far as it can: a window too large to draw is not handed to curses, and
// where curses cannot take a size it goes back to the one it had. Either
// way curses draws the notice in the part of the window it holds.
void TerminalMachine::FollowWindowSize() {
  const std::optional<WindowSize> reported = ReportedWindowSize();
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

}  // namespace quelt
