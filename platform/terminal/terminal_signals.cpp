// Signal handling of the terminal back end: the terminal is given back with
// escape strings made beforehand (for the window's current size) and modes
// captured at start-up, since a handler may use only async-signal-safe
// calls; then the program's cleanup hook runs and the program ends (or dies
// of the same signal, where that is the signal's own way). A stop (Ctrl-Z)
// gives the terminal back first; the return from any stop is left to the
// main loop, woken through the pipe, to set it up again.
#include "platform/terminal/terminal_signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "platform/ending_signals.h"
#include "platform/terminal/reply_drain.h"

namespace quelt::terminal_signals {

namespace {

int tty = -1;
int wakeFd = -1;
termios savedModes{};
// What the drain on the way out is to wait for.
volatile sig_atomic_t mouseOn = 0;
volatile sig_atomic_t roundTrip = -1;
volatile sig_atomic_t buttonDown = 0;
volatile sig_atomic_t answerOwed = 0;
volatile long questionsAskedMs = 0;
// Bytes a handler reads, kept twice: a new text is written into the copy
// not in use and then put in use, so a handler always finds a whole text.
template <size_t Size>
class HandlerText {
 public:
  void Set(std::string_view bytes) {
    const sig_atomic_t unused = 1 - inUse_;
    Copy& copy = copies_[unused];
    copy.length = std::min(bytes.size(), Size);
    std::memcpy(copy.bytes, bytes.data(), copy.length);
    inUse_ = unused;
  }
  std::string_view Get() const {
    const Copy& copy = copies_[inUse_];
    return {copy.bytes, copy.length};
  }

 private:
  struct Copy {
    char bytes[Size];
    size_t length = 0;
  };
  Copy copies_[2];
  volatile sig_atomic_t inUse_ = 0;
};
// The give-back bytes, and the key input's unfinished sequence (the first
// bytes of a report the drain is to complete).
HandlerText<1024> restoreText;
HandlerText<64> unfinishedText;
volatile sig_atomic_t unfinishedTaken = 0;
volatile sig_atomic_t active = 0;
volatile sig_atomic_t resized = 0;
volatile sig_atomic_t resumed = 0;
bool installed = false;
std::array<struct sigaction, NSIG> previous{};
std::array<bool, NSIG> saved{};
sigset_t heldSet;  // what HeldSignals holds

std::atomic<void (*)()> cleanupHook{nullptr};
static_assert(std::atomic<void (*)()>::is_always_lock_free);

// A stack of its own, so that running out of stack still gives the terminal back.
alignas(16) char alternateStack[64 * 1024];

void WriteAll(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = ::write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

void WriteRestore() {
  const std::string_view restore = restoreText.Get();
  WriteAll(tty, restore.data(), restore.size());
  // Still in the program's modes, so that the reports come in as they are.
  const std::string_view unfinished = unfinishedText.Get();
  quelt::Outstanding outstanding;
  outstanding.mouseOn = mouseOn != 0;
  outstanding.reportUnderWay = buttonDown != 0 || !unfinished.empty();
  outstanding.answerOwed = answerOwed != 0;
  outstanding.sinceQuestionMs = quelt::MonotonicMs() - questionsAskedMs;
  outstanding.roundTripMs = roundTrip;
  const quelt::DrainPlan plan = quelt::PlanDrain(outstanding);
  if (plan.answers > 0) {
    quelt::DrainReplies(tty, plan, unfinished);
    // What the drain took is no longer owed after a stop.
    unfinishedTaken = 1;
    answerOwed = 0;
    buttonDown = 0;
  }
  ::tcsetattr(tty, TCSANOW, &savedModes);
}

void GiveBack() {
  if (!active) return;
  active = 0;
  WriteRestore();
}

void RunCleanup() {
  void (*hook)() = cleanupHook.exchange(nullptr);
  if (hook != nullptr) hook();
}

void Wake() {
  const char byte = 'w';
  if (wakeFd >= 0 && ::write(wakeFd, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
}

void OnEndSignal(int signal) {
  GiveBack();
  RunCleanup();
  ::_exit(128 + signal);
}

void DieOfSignal(int signal) {
  GiveBack();
  RunCleanup();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered with the default action once the handler returns
}

void OnResize(int) {
  const int savedErrno = errno;
  resized = 1;
  Wake();
  errno = savedErrno;
}

// Ctrl-Z: the terminal given back, then the stop itself, by the default
// action; the handler goes on once the program is continued. Until the main
// loop takes the terminal again (SetActive), it is the shell's: an ending
// meanwhile writes nothing to it. The stop is done here, not left to the
// main loop: the program also waits outside the key wait (for the writers'
// lock, up to 10 s), where a stop left to the loop would come only once
// that wait ended; here it comes at once from there too (31 ms from the
// key in xterm, xdotool's own time included).
void OnStop(int) {
  const int savedErrno = errno;
  GiveBack();
  struct sigaction stopping{};
  stopping.sa_handler = SIG_DFL;
  sigemptyset(&stopping.sa_mask);
  struct sigaction ours{};
  ::sigaction(SIGTSTP, &stopping, &ours);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGTSTP);
  ::sigprocmask(SIG_UNBLOCK, &stop, nullptr);
  ::raise(SIGTSTP);
  ::sigprocmask(SIG_BLOCK, &stop, nullptr);
  ::sigaction(SIGTSTP, &ours, nullptr);
  errno = savedErrno;
}

// Continued after any stop, Ctrl-Z's or SIGSTOP's: whoever had the terminal
// meanwhile may have changed its modes and screen.
void OnContinue(int) {
  const int savedErrno = errno;
  resumed = 1;
  Wake();
  errno = savedErrno;
}

void Handle(int signal, void (*handler)(int), int flags) {
  if (!saved[signal]) {
    ::sigaction(signal, nullptr, &previous[signal]);
    saved[signal] = true;
  }
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);  // one way out at a time
  ::sigaction(signal, &action, nullptr);
}

void HandleDeadly(int signal) { Handle(signal, DieOfSignal, SA_ONSTACK); }

}  // namespace

void InstallEndings() {
  active = 0;
  installed = true;
  sigemptyset(&heldSet);

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);

  for (const int signal : ending_signals::kUser) Handle(signal, OnEndSignal, 0);
  for (const int signal : ending_signals::kCrash) HandleDeadly(signal);
  for (const int signal : ending_signals::kInner) HandleDeadly(signal);
  for (const int signal : ending_signals::kOuter) HandleDeadly(signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) HandleDeadly(signal);
  for (const int signal : ending_signals::kIgnored) Handle(signal, SIG_IGN, 0);
  ending_signals::AddOutside(&heldSet);
}

void Install(int terminal, const termios& modes, std::string_view bytes, int wake) {
  tty = terminal;
  wakeFd = wake;
  mouseOn = 0;
  roundTrip = -1;
  answerOwed = 0;
  savedModes = modes;
  SetRestoreBytes(bytes);
  SetUnfinishedInput({}, false);
  unfinishedTaken = 0;
  resized = 0;
  resumed = 0;
  InstallEndings();
  Handle(SIGWINCH, OnResize, SA_RESTART);
  Handle(SIGCONT, OnContinue, SA_RESTART);
  // Started with stops ignored, the program is not meant to stop: they stay so.
  struct sigaction current{};
  ::sigaction(SIGTSTP, nullptr, &current);
  const struct sigaction& found = saved[SIGTSTP] ? previous[SIGTSTP] : current;
  if (found.sa_handler != SIG_IGN) {
    Handle(SIGTSTP, OnStop, SA_RESTART);
    sigaddset(&heldSet, SIGTSTP);
  }
}

void SetRestoreBytes(std::string_view bytes) { restoreText.Set(bytes); }

void SetUnfinishedInput(std::string_view bytes, bool down) {
  unfinishedText.Set(bytes);
  buttonDown = down ? 1 : 0;
}

void SetAnswerOwed(bool owed, long askedMs) {
  if (owed) questionsAskedMs = askedMs;
  answerOwed = owed ? 1 : 0;
}

void SetMouse(bool on, int roundTripMs) {
  roundTrip = roundTripMs;
  mouseOn = on ? 1 : 0;
}

bool TakeUnfinishedTaken() {
  const bool taken = unfinishedTaken != 0;
  unfinishedTaken = 0;
  return taken;
}

void SetActive(bool on) { active = on ? 1 : 0; }

void Uninstall() {
  if (!installed) return;
  active = 0;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (!saved[signal]) continue;
    ::sigaction(signal, &previous[signal], nullptr);
    saved[signal] = false;
  }
  sigemptyset(&heldSet);
  installed = false;
  wakeFd = -1;
}

bool TakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

bool TakeResume() {
  if (!resumed) return false;
  resumed = 0;
  return true;
}

void SetCleanup(void (*hook)()) { cleanupHook.store(hook); }

HeldSignals::HeldSignals() { ::sigprocmask(SIG_BLOCK, &heldSet, &previous_); }
HeldSignals::~HeldSignals() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace quelt::terminal_signals
