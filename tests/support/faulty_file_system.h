// Test support: a file system that passes every call on to the real one over
// a directory, records the calls in order, and fails chosen calls with a
// chosen errno. A hook runs after each call, so a test can look at the disk
// at every instant between two calls.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace quelt::testing {

enum class FsCall { Open, Read, Write, Fsync, Close, Fstat, Fchmod, Chmod, Stat, Lstat, Unlink, Rename, Link, SyncDirectory };

inline const char* CallName(FsCall call) {
  static constexpr const char* kNames[] = {"Open", "Read",  "Write", "Fsync",  "Close", "Fstat", "Fchmod",
                                           "Chmod", "Stat", "Lstat", "Unlink", "Rename", "Link", "SyncDirectory"};
  return kNames[static_cast<int>(call)];
}

struct RecordedCall {
  explicit RecordedCall(FsCall call, std::string path = {}, std::string target = {}, unsigned flags = 0)
      : call(call), path(std::move(path)), target(std::move(target)), flags(flags) {}

  FsCall call;
  std::string path;
  std::string target;  // Rename and Link
  unsigned flags = 0;  // Rename
  bool failed = false;

  std::string Text() const {
    std::string text = CallName(call);
    if (!path.empty()) text += " " + path;
    if (!target.empty()) text += " " + target;
    if (call == FsCall::Rename) text += " flags " + std::to_string(flags);
    if (failed) text += " (failed)";
    return text;
  }
};

// Fails the nth call of a kind (counting from 1), or every one when nth is 0.
// With renameFlags only renames with exactly those flags count.
struct Fault {
  Fault(FsCall call, int nth, int error, std::optional<unsigned> renameFlags = {})
      : call(call), nth(nth), error(error), renameFlags(renameFlags) {}

  FsCall call;
  int nth = 1;
  int error = EIO;
  std::optional<unsigned> renameFlags;
};

class FaultyFileSystem : public FileSystem {
 public:
  explicit FaultyFileSystem(const char* dir) : real_(dir) {}

  // Faults are tried in the order given; the first that matches decides.
  void Fail(const Fault& fault) { faults_.push_back({fault, 0}); }
  // Every write hands over at most this many bytes (short writes).
  void LimitWrites(size_t bytes) { writeLimit_ = bytes; }

  const std::vector<RecordedCall>& calls() const { return calls_; }
  // Runs after every call, failed or not, with errno kept for the caller.
  std::function<void(const RecordedCall&)> afterEachCall;

  int Open(const char* path, int flags, mode_t mode) override {
    return Pass(RecordedCall(FsCall::Open, path), [&] { return real_.Open(path, flags, mode); });
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    return Pass(RecordedCall(FsCall::Read), [&] { return real_.Read(fd, buffer, size); });
  }
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    const size_t part = writeLimit_ > 0 && size > writeLimit_ ? writeLimit_ : size;
    return Pass(RecordedCall(FsCall::Write), [&] { return real_.Write(fd, buffer, part); });
  }
  int Fsync(int fd) override {
    return Pass(RecordedCall(FsCall::Fsync), [&] { return real_.Fsync(fd); });
  }
  // A failing close still releases the descriptor, as close(2) does.
  int Close(int fd) override {
    RecordedCall call(FsCall::Close);
    const int result = real_.Close(fd);
    const int error = errno;
    if (Failing(call)) return Finish(call, -1);
    errno = error;
    return Finish(call, result);
  }
  int Fstat(int fd, struct stat* info) override {
    return Pass(RecordedCall(FsCall::Fstat), [&] { return real_.Fstat(fd, info); });
  }
  int Fchmod(int fd, mode_t mode) override {
    return Pass(RecordedCall(FsCall::Fchmod), [&] { return real_.Fchmod(fd, mode); });
  }
  int Chmod(const char* path, mode_t mode) override {
    return Pass(RecordedCall(FsCall::Chmod, path), [&] { return real_.Chmod(path, mode); });
  }
  int Stat(const char* path, struct stat* info) override {
    return Pass(RecordedCall(FsCall::Stat, path), [&] { return real_.Stat(path, info); });
  }
  int Lstat(const char* path, struct stat* info) override {
    return Pass(RecordedCall(FsCall::Lstat, path), [&] { return real_.Lstat(path, info); });
  }
  int Unlink(const char* path) override {
    return Pass(RecordedCall(FsCall::Unlink, path), [&] { return real_.Unlink(path); });
  }
  int Rename(const char* from, const char* to, unsigned flags) override {
    return Pass(RecordedCall(FsCall::Rename, from, to, flags), [&] { return real_.Rename(from, to, flags); });
  }
  int Link(const char* from, const char* to) override {
    return Pass(RecordedCall(FsCall::Link, from, to), [&] { return real_.Link(from, to); });
  }
  int SyncDirectory() override {
    return Pass(RecordedCall(FsCall::SyncDirectory), [&] { return real_.SyncDirectory(); });
  }

 private:
  struct ArmedFault {
    Fault fault;
    int seen = 0;
  };

  bool Matches(const Fault& fault, const RecordedCall& call) const {
    return fault.call == call.call && (!fault.renameFlags || *fault.renameFlags == call.flags);
  }

  // Counts the call against every fault of its kind; sets errno when one fires.
  bool Failing(RecordedCall& call) {
    bool fail = false;
    for (ArmedFault& armed : faults_) {
      if (!Matches(armed.fault, call)) continue;
      ++armed.seen;
      if (fail || (armed.fault.nth != 0 && armed.fault.nth != armed.seen)) continue;
      fail = true;
      errno = armed.fault.error;
    }
    call.failed = fail;
    return fail;
  }

  template <typename Result>
  Result Finish(const RecordedCall& call, Result result) {
    calls_.push_back(call);
    const int error = errno;
    if (afterEachCall) afterEachCall(call);
    errno = error;
    return result;
  }

  template <typename Body>
  auto Pass(RecordedCall call, Body body) -> decltype(body()) {
    if (Failing(call)) return Finish(call, decltype(body())(-1));
    return Finish(call, body());
  }

  PosixFileSystem real_;
  std::vector<ArmedFault> faults_;
  std::vector<RecordedCall> calls_;
  size_t writeLimit_ = 0;
};

}  // namespace quelt::testing
