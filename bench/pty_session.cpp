// Program runs in a pseudo-terminal, and the small /proc readers the
// benchmarks use on them.
#include "bench/pty_session.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace quelt::bench {

namespace {

// Runs a program under a pseudo-terminal and records what it writes and when. Start must come
// first; after it Await, Drain and AwaitEnd share one engine, Step, which appends to output_ and
// notices the end of the process. Nothing is read between those calls, so output waits in the
// terminal until the next one. AwaitEnd comes last, as it reaps the process, and the /proc readers
// are meant for a process that is still running.
constexpr int64_t kNsPerMs = 1'000'000;

// The pointers aim into the strings' own buffers, so the vector must stay alive and unchanged
// until exec; the null at the end is where exec stops.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& text : strings) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// The child's whole environment: nothing of the harness's own leaks in.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env = {"TERM=xterm-256color", "LC_ALL=C.UTF-8"};
  for (const char* name : {"PATH", "HOME"}) {
    if (const char* value = std::getenv(name)) env.push_back(std::string(name) + "=" + value);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

timespec Timeout(int64_t ns) {
  // ppoll rejects a negative time, so a deadline already passed becomes 0.
  ns = std::max<int64_t>(ns, 0);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

}  // namespace

int64_t NowNs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

PtySession::~PtySession() {
  // The pid_ test matters: kill with -1 would signal every process it may reach. After AwaitEnd
  // the pid is reaped and could belong to another process, so exited_ holds the signal back.
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {master_, pidFd_}) {
    if (fd >= 0) ::close(fd);
  }
}

bool PtySession::Start(const std::vector<std::string>& argv, const std::string& dir,
                       const std::vector<std::string>& extraEnv) {
  std::vector<std::string> arguments = argv;
  std::vector<std::string> env = ChildEnvironment(extraEnv);
  std::vector<char*> argp = Pointers(arguments);
  std::vector<char*> envp = Pointers(env);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  startNs_ = NowNs();
  pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
  if (pid_ < 0) return false;
  if (pid_ == 0) {
    // The parent does not learn of a failed chdir or execve here: Start can still return true, and
    // the child just ends with 126 or 127.
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  // The pidfd turns readable when the process ends, so one ppoll can wait for output and for the
  // end together.
  pidFd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
  return pidFd_ >= 0;
}

bool PtySession::Step(int64_t deadlineNs, int64_t* lastByteNs) {
  const int64_t now = NowNs();
  if (now >= deadlineNs) return false;
  pollfd ready[2] = {{master_, POLLIN, 0}, {pidFd_, POLLIN, 0}};
  const timespec wait = Timeout(deadlineNs - now);
  // Once the end was seen, the pidfd stays readable and would wake each poll at once, so only the
  // terminal is watched.
  const int count = ::ppoll(ready, exited_ ? 1 : 2, &wait, nullptr);
  if (count <= 0) return count < 0 && errno == EINTR;
  if (ready[0].revents != 0) {
    char bytes[65536];
    const ssize_t got = ::read(master_, bytes, sizeof bytes);
    if (got > 0) {
      output_.append(bytes, static_cast<size_t>(got));
      *lastByteNs = NowNs();
      AnswerQuestions();
    } else if (exited_) {
      return false;  // the terminal is closed and the program gone
    }
  }
  if (!exited_ && ready[1].revents != 0) {
    exited_ = true;
    exitNs_ = NowNs();
  }
  return true;
}

// A terminal answers the primary device attributes question (ESC [ c), as
// the program asks it on its way out to know its mouse reports are all in.
void PtySession::AnswerQuestions() {
  constexpr std::string_view kQuestion = "\x1b[c";
  constexpr std::string_view kAnswer = "\x1b[?62;22c";
  for (size_t at = output_.find(kQuestion, asked_); at != std::string::npos; at = output_.find(kQuestion, asked_)) {
    asked_ = at + kQuestion.size();
    if (::write(master_, kAnswer.data(), kAnswer.size()) < 0) return;
  }
  // Leaves the last two bytes to be searched again, since a question may be split between reads:
  // with 100 bytes and no question, asked_ becomes 98.
  if (output_.size() > asked_ + kQuestion.size()) asked_ = output_.size() - kQuestion.size() + 1;
}

Burst PtySession::Await(size_t from, std::string_view marker, int timeoutMs) {
  const int64_t deadline = NowNs() + timeoutMs * kNsPerMs;
  int64_t lastByte = 0;
  size_t searched = from;
  bool found = false;
  for (;;) {
    if (!found && output_.size() > from) {
      // Search only what is new, less a marker's length of overlap.
      const size_t start = searched > marker.size() ? std::max(from, searched - marker.size()) : from;
      found = marker.empty() || output_.find(marker, start) != std::string::npos;
      searched = output_.size();
    }
    // Until the marker is found the whole timeout applies; then each new byte moves the end to 20
    // ms after itself, capped by the deadline.
    const int64_t until = found && lastByte != 0 ? std::min(deadline, lastByte + kQuietMs * kNsPerMs) : deadline;
    if (!Step(until, &lastByte)) break;
    if (exited_ && !found && output_.size() == searched) break;
  }
  Burst burst;
  burst.complete = found && lastByte != 0;
  burst.lastByteNs = lastByte;
  burst.bytes = output_.size() - from;
  return burst;
}

int64_t PtySession::Send(std::string_view bytes) {
  const int64_t sent = NowNs();
  // A write may take only part of the bytes. An interrupted one is repeated; another failure drops
  // the rest, which the caller can notice only as a missing answer.
  while (!bytes.empty()) {
    const ssize_t done = ::write(master_, bytes.data(), bytes.size());
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) break;
    bytes.remove_prefix(static_cast<size_t>(done));
  }
  return sent;
}

void PtySession::Drain(int ms) {
  const int64_t deadline = NowNs() + ms * kNsPerMs;
  int64_t ignored = 0;
  while (Step(deadline, &ignored)) {
  }
}

Ending PtySession::AwaitEnd(int timeoutMs) {
  const int64_t deadline = NowNs() + timeoutMs * kNsPerMs;
  int64_t ignored = 0;
  while (!exited_ && Step(deadline, &ignored)) {
  }
  Ending ending;
  if (!exited_) ::kill(pid_, SIGKILL);
  // Must be stored before exited_ is forced to true, or a program killed at the timeout would
  // count as ended by itself.
  ending.ended = exited_;
  exited_ = true;
  ::wait4(pid_, &ending.status, 0, &ending.usage);
  ending.endNs = exitNs_;
  // What the program wrote on its way out is still in the terminal.
  while (Step(NowNs() + kNsPerMs, &ignored)) {
  }
  return ending;
}

int64_t TimeCommandNs(const std::vector<std::string>& argv) {
  std::vector<std::string> arguments = argv;
  std::vector<char*> argp = Pointers(arguments);
  const int64_t start = NowNs();
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int devNull = ::open("/dev/null", O_WRONLY);
    if (devNull >= 0) ::dup2(devNull, STDOUT_FILENO);
    ::execvp(argp[0], argp.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  const int64_t end = NowNs();
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? end - start : -1;
}

long StatusKb(pid_t pid, const char* field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  // The colon and the match at the line's start keep voluntary_ctxt_switches from matching the
  // nonvoluntary_ctxt_switches line.
  const std::string prefix = std::string(field) + ":";
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(prefix, 0) == 0) return std::strtol(line.c_str() + prefix.size(), nullptr, 10);
  }
  return -1;
}

std::map<std::string, long> ResidentKbByMapping(pid_t pid) {
  std::map<std::string, long> resident;
  std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
  std::string mapping;
  for (std::string line; std::getline(smaps, line);) {
    // A mapping's line: "start-end perms offset dev inode [name]"; its
    // fields follow as "Name:   value kB".
    const size_t colon = line.find(':');
    const size_t space = line.find(' ');
    // In a mapping's line the first space comes before the colon of the device number; in "Rss:
    // 120 kB" the colon comes first.
    if (space != std::string::npos && (colon == std::string::npos || colon > space)) {
      std::istringstream fields(line);
      std::string range, perms, offset, device, inode;
      fields >> range >> perms >> offset >> device >> inode >> std::ws;
      mapping.clear();  // anonymous memory has no name, and the line may end at the inode
      std::getline(fields, mapping);
    } else if (line.rfind("Rss:", 0) == 0) {
      // One file can have several mappings, such as code and data, so their sizes are added.
      resident[mapping] += std::strtol(line.c_str() + 4, nullptr, 10);
    }
  }
  return resident;
}

long ContextSwitches(pid_t pid) {
  const long voluntary = StatusKb(pid, "voluntary_ctxt_switches");
  const long involuntary = StatusKb(pid, "nonvoluntary_ctxt_switches");
  return voluntary < 0 || involuntary < 0 ? -1 : voluntary + involuntary;
}

int64_t CpuNs(pid_t pid) {
  std::ifstream schedstat("/proc/" + std::to_string(pid) + "/schedstat");
  int64_t onCpu = -1;
  schedstat >> onCpu;
  // The state of the stream decides, as a failed read may also leave 0 in onCpu.
  return schedstat ? onCpu : -1;
}

}  // namespace quelt::bench
