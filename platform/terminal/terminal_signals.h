// The signal side of the terminal back end, kept apart because everything in
// it runs in signal handlers and may use only async-signal-safe calls.
#pragma once

#include <termios.h>

#include <string_view>

namespace quelt::terminal_signals {

// Arms the handlers for the terminal on `tty`: on the way out they write
// `restoreBytes` to it and put `saved` back. `wakeFd` gets a byte on each
// window size change.
void Install(int tty, const termios& saved, std::string_view restoreBytes, int wakeFd);
// The terminal is in the program's hands (true) or given back (false).
void SetActive(bool active);
// Puts the dispositions found at Install back.
void Uninstall();
// True once after each window size change.
bool TakeResize();
void SetCleanup(void (*hook)());

}  // namespace quelt::terminal_signals
