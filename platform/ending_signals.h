// The signals whose default action ends a process, sorted by how the
// program meets them, so that a screen run and a run without a screen end
// on the same signals and hold the same ones back.
#pragma once

#include <signal.h>

#include <array>

namespace quelt::ending_signals {

// Signals a user sends to end the program: 128 + n, as a shell reports it.
inline constexpr std::array kUser{SIGTERM, SIGHUP, SIGINT, SIGQUIT};
// Faults of the program itself: it dies of them once what it made is gone.
inline constexpr std::array kCrash{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
// Signals that end a program by default and may come from inside (a bad
// system call, a trap), so they are never held back.
inline constexpr std::array kInner{SIGSYS, SIGTRAP};
// The other signals that end a program by default, the realtime ones
// besides. The program uses none of them; each ends it as by default.
inline constexpr std::array kOuter{SIGUSR1,  SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
#ifdef SIGPWR
                                   SIGPWR,
#endif
#ifdef SIGSTKFLT
                                   SIGSTKFLT,
#endif
};
// A file-size limit must reach the program as a full disk, a closed pipe as
// a failed write: both are ignored.
inline constexpr std::array kIgnored{SIGXFSZ, SIGPIPE};

// Adds to `set` the signals that end the program from outside: the user's,
// the other ones and the realtime ones. They are what is held back where an
// ending would leave a state no one was told of.
inline void AddOutside(sigset_t* set) {
  for (const int signal : kUser) sigaddset(set, signal);
  for (const int signal : kOuter) sigaddset(set, signal);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(set, signal);
}

}  // namespace quelt::ending_signals
