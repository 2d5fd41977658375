// Signal handling of the terminal back end: the terminal is given back with
// escape strings and modes captured at start-up, since a handler may use only
// async-signal-safe calls; then the program's cleanup hook runs and the
// program ends (or, for a crash, dies of the same signal).
#include "platform/terminal/terminal_signals.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

namespace quelt::terminal_signals {

namespace {

constexpr std::array kEndSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
constexpr std::array kCrashSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// A file-size limit must reach the program as a full disk, a closed pipe as
// a failed write.
constexpr std::array kIgnoredSignals{SIGXFSZ, SIGPIPE};
constexpr std::array kAllSignals{SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE,
                                 SIGILL,  SIGABRT, SIGXFSZ, SIGPIPE, SIGWINCH};

int tty = -1;
int wakeFd = -1;
termios savedModes{};
char restoreBytes[1024];
size_t restoreLength = 0;
volatile sig_atomic_t active = 0;
volatile sig_atomic_t resized = 0;
bool installed = false;
std::array<struct sigaction, kAllSignals.size()> previous{};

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

void GiveBack() {
  if (!active) return;
  active = 0;
  WriteAll(tty, restoreBytes, restoreLength);
  ::tcsetattr(tty, TCSANOW, &savedModes);
}

void RunCleanup() {
  void (*hook)() = cleanupHook.exchange(nullptr);
  if (hook != nullptr) hook();
}

void OnEndSignal(int signal) {
  GiveBack();
  RunCleanup();
  ::_exit(128 + signal);
}

void OnCrash(int signal) {
  GiveBack();
  RunCleanup();
  ::signal(signal, SIG_DFL);
  ::raise(signal);  // delivered with the default action once the handler returns
}

void OnResize(int) {
  const int savedErrno = errno;
  resized = 1;
  const char byte = 'w';
  if (wakeFd >= 0 && ::write(wakeFd, &byte, 1) < 0) {
    // A full pipe already holds a wake-up.
  }
  errno = savedErrno;
}

void Handle(int signal, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigfillset(&action.sa_mask);  // one way out at a time
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void Install(int terminal, const termios& saved, std::string_view bytes, int wake) {
  tty = terminal;
  wakeFd = wake;
  savedModes = saved;
  restoreLength = std::min(bytes.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, bytes.data(), restoreLength);
  active = 0;
  resized = 0;

  if (!installed) {
    for (size_t i = 0; i < kAllSignals.size(); ++i) ::sigaction(kAllSignals[i], nullptr, &previous[i]);
  }
  installed = true;

  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  ::sigaltstack(&stack, nullptr);

  for (int signal : kEndSignals) Handle(signal, OnEndSignal, 0);
  for (int signal : kCrashSignals) Handle(signal, OnCrash, SA_ONSTACK);
  for (int signal : kIgnoredSignals) Handle(signal, SIG_IGN, 0);
  Handle(SIGWINCH, OnResize, SA_RESTART);
}

void SetActive(bool on) { active = on ? 1 : 0; }

void Uninstall() {
  if (!installed) return;
  active = 0;
  for (size_t i = 0; i < kAllSignals.size(); ++i) ::sigaction(kAllSignals[i], &previous[i], nullptr);
  installed = false;
  wakeFd = -1;
}

bool TakeResize() {
  if (!resized) return false;
  resized = 0;
  return true;
}

void SetCleanup(void (*hook)()) { cleanupHook.store(hook); }

}  // namespace quelt::terminal_signals
