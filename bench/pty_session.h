// One program run in a pseudo-terminal for the benchmarks: started with
// forkpty in an 80x25 window, its output read and time-stamped as it
// arrives, keys written to it, and its end taken with its resource use.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace quelt::bench {

// CLOCK_MONOTONIC in nanoseconds.
int64_t NowNs();

// What came back for one request: the output that arrived until it went
// quiet, and when its last byte arrived.
struct Burst {
  bool complete = false;  // the marker came and the output then went quiet
  int64_t lastByteNs = 0;
  size_t bytes = 0;
};

struct Ending {
  bool ended = false;
  int64_t endNs = 0;  // when the process was seen to end (pidfd readable)
  int status = 0;
  rusage usage{};
};

class PtySession {
 public:
  // Output that stays quiet this long after its last byte is complete.
  static constexpr int kQuietMs = 20;

  PtySession() = default;
  ~PtySession();
  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Starts argv[0] in `dir` with TERM=xterm-256color, LC_ALL=C.UTF-8 and
  // `extraEnv` (NAME=VALUE). False when it cannot be started.
  bool Start(const std::vector<std::string>& argv, const std::string& dir,
             const std::vector<std::string>& extraEnv = {});

  // Reads from output position `from` until `marker` is there (empty: any
  // byte) and no byte has come for kQuietMs, at most timeoutMs in all.
  Burst Await(size_t from, std::string_view marker, int timeoutMs = 5000);
  // Writes the bytes; returns when they were written.
  int64_t Send(std::string_view bytes);
  // Keeps reading (so the program never blocks on its output) for `ms`.
  void Drain(int ms);
  // Waits for the end, reading output meanwhile; kills after timeoutMs.
  Ending AwaitEnd(int timeoutMs = 5000);

  pid_t pid() const { return pid_; }
  int64_t startNs() const { return startNs_; }
  const std::string& output() const { return output_; }

 private:
  // One poll over the terminal and the process; false once the time is up.
  bool Step(int64_t deadlineNs, int64_t* lastByteNs);
  void AnswerQuestions();

  pid_t pid_ = -1;
  int master_ = -1;
  int pidFd_ = -1;
  bool exited_ = false;
  int64_t exitNs_ = 0;
  int64_t startNs_ = 0;
  std::string output_;
  size_t asked_ = 0;  // output_ searched for questions up to here
};

// Runs a command to its end with its output thrown away: the time from
// fork to its end, or -1 when it failed.
int64_t TimeCommandNs(const std::vector<std::string>& argv);

// A value from /proc/PID/status such as "VmHWM" in kB, or -1.
long StatusKb(pid_t pid, const char* field);
// The resident kB of the process's mappings (/proc/PID/smaps), summed by
// what is mapped: a file's path, "[heap]", "[stack]", or "" for anonymous
// memory. Empty when it cannot be read.
std::map<std::string, long> ResidentKbByMapping(pid_t pid);
// CPU time the process has used, in nanoseconds (/proc/PID/schedstat), or -1.
int64_t CpuNs(pid_t pid);
// Voluntary and involuntary context switches (/proc/PID/status), or -1.
long ContextSwitches(pid_t pid);

}  // namespace quelt::bench
