// The signal side of the terminal back end, kept apart because everything in
// it runs in signal handlers and may use only async-signal-safe calls.
#pragma once

#include <signal.h>
#include <termios.h>

#include <string_view>

namespace quelt::terminal_signals {

// Arms the handlers for the terminal on `tty`: on the way out, and before a
// stop (Ctrl-Z), they write `restoreBytes` to it, take in what it may still
// send (the drain of reply_drain.h: the start's answers not yet in, the
// reports of a click under way) and put `saved` back. `wakeFd` gets a byte
// on each window size change and each return from a stop.
void Install(int tty, const termios& saved, std::string_view restoreBytes, int wakeFd);
// The start's questions were asked at `askedMs` (MonotonicMs) and their
// primary answer is owed (true), or it came (false).
void SetAnswerOwed(bool owed, long askedMs = 0);
// Mouse reports asked for (true) or not; the round trip the start showed.
void SetMouse(bool on, int roundTripMs);
// The part of Install for every signal whose default action ends a process,
// also for a process that has no terminal to give back (quelt --set): each
// runs the cleanup hook, then ends the program; a closed pipe and a file
// size limit become failed writes. Install calls it.
void InstallEndings();
// Replaces the bytes written on the way out and before a stop (they depend
// on the window's size); a handler meanwhile writes the old or the new.
void SetRestoreBytes(std::string_view restoreBytes);
// The bytes of a sequence the key input has begun and not finished (none:
// empty), which the drain on the way out and before a stop takes as the
// start of what the terminal still sends: the first bytes of a report
// whose rest is still to come; and whether a button is held (a press
// reported, its release still to come).
void SetUnfinishedInput(std::string_view bytes, bool buttonDown);
// True once after a drain before a stop took those bytes (and the release):
// the key input forgets them then. Call it with the ending signals held.
bool TakeUnfinishedTaken();
// The terminal is in the program's hands (true) or given back (false). A
// stop gives it back and so sets it false; the return from a stop sets it
// true again once the terminal is taken back.
void SetActive(bool active);
// Puts the dispositions found at Install back.
void Uninstall();
// True once after each window size change.
bool TakeResize();
// True once after each return from a stop, Ctrl-Z's or SIGSTOP's: the
// terminal's modes and screen are to be set up again.
bool TakeResume();
void SetCleanup(void (*hook)());

// While one lives, the signals that give the terminal back from outside
// (the ending signals and Ctrl-Z) wait, so that their escape strings never
// cut one of the program's own in two. Crash signals are never held.
class HeldSignals {
 public:
  HeldSignals();
  ~HeldSignals();
  HeldSignals(const HeldSignals&) = delete;
  HeldSignals& operator=(const HeldSignals&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace quelt::terminal_signals
