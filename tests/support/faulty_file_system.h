// Test support: a file system that passes every call on to the real one over
// a directory, records the calls in order (a call on a descriptor with the
// name it was opened by), and fails chosen calls with a chosen errno. A hook
// runs after each call, so a test can look at the disk, or change it, at
// every instant between two calls.
#pragma once

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace quelt::testing {

enum class FsCall {
  Open, Read, Write, Fsync, Close, Dup, Fstat, Fchmod, Fchown, Flock, Flistxattr, Fgetxattr, Fsetxattr,
  Stat, Lstat, ReadlinkOf, Unlink, Rename, Link, SyncDirectory, OpenDirectory, Fremovexattr, LinkDescriptor, Access,
};

inline const char* CallName(FsCall call) {
  static constexpr const char* kNames[] = {
      "Open",  "Read",  "Write",    "Fsync",  "Close",  "Dup",  "Fstat",         "Fchmod",       "Fchown", "Flock",
      "Flistxattr", "Fgetxattr", "Fsetxattr", "Stat", "Lstat", "ReadlinkOf", "Unlink", "Rename", "Link",
      "SyncDirectory", "OpenDirectory", "Fremovexattr", "LinkDescriptor", "Access"};
  return kNames[static_cast<int>(call)];
}

struct RecordedCall {
  explicit RecordedCall(FsCall call, std::string path = {}, std::string target = {}, unsigned flags = 0)
      : call(call), path(std::move(path)), target(std::move(target)), flags(flags) {}

  FsCall call;
  std::string path;
  std::string target;  // Rename and Link
  unsigned flags = 0;  // Rename, Open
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
    const int fd = Pass(RecordedCall(FsCall::Open, path, {}, static_cast<unsigned>(flags)),
                        [&] { return real_.Open(path, flags, mode); });
    if (fd >= 0) names_[fd] = path;
    return fd;
  }
  ssize_t Read(int fd, void* buffer, size_t size) override {
    return Pass(OnFd(FsCall::Read, fd), [&] { return real_.Read(fd, buffer, size); });
  }
  ssize_t Write(int fd, const void* buffer, size_t size) override {
    const size_t part = writeLimit_ > 0 && size > writeLimit_ ? writeLimit_ : size;
    return Pass(OnFd(FsCall::Write, fd), [&] { return real_.Write(fd, buffer, part); });
  }
  int Fsync(int fd) override {
    return Pass(OnFd(FsCall::Fsync, fd), [&] { return real_.Fsync(fd); });
  }
  // A failing close still releases the descriptor, as close(2) does.
  int Close(int fd) override {
    RecordedCall call = OnFd(FsCall::Close, fd);
    names_.erase(fd);
    const int result = real_.Close(fd);
    const int error = errno;
    if (Failing(call)) return Finish(call, -1);
    errno = error;
    return Finish(call, result);
  }
  int Dup(int fd) override {
    const int copy = Pass(OnFd(FsCall::Dup, fd), [&] { return real_.Dup(fd); });
    if (copy >= 0) names_[copy] = names_[fd];
    return copy;
  }
  int Fstat(int fd, struct stat* info) override {
    return Pass(OnFd(FsCall::Fstat, fd), [&] { return real_.Fstat(fd, info); });
  }
  int Fchmod(int fd, mode_t mode) override {
    return Pass(OnFd(FsCall::Fchmod, fd), [&] { return real_.Fchmod(fd, mode); });
  }
  int Fchown(int fd, uid_t owner, gid_t group) override {
    return Pass(OnFd(FsCall::Fchown, fd), [&] { return real_.Fchown(fd, owner, group); });
  }
  int Flock(int fd, int operation) override {
    return Pass(OnFd(FsCall::Flock, fd), [&] { return real_.Flock(fd, operation); });
  }
  ssize_t Flistxattr(int fd, char* names, size_t size) override {
    return Pass(OnFd(FsCall::Flistxattr, fd), [&] { return real_.Flistxattr(fd, names, size); });
  }
  ssize_t Fgetxattr(int fd, const char* name, void* value, size_t size) override {
    return Pass(OnFd(FsCall::Fgetxattr, fd), [&] { return real_.Fgetxattr(fd, name, value, size); });
  }
  int Fsetxattr(int fd, const char* name, const void* value, size_t size) override {
    return Pass(OnFd(FsCall::Fsetxattr, fd), [&] { return real_.Fsetxattr(fd, name, value, size); });
  }
  int Fremovexattr(int fd, const char* name) override {
    return Pass(OnFd(FsCall::Fremovexattr, fd), [&] { return real_.Fremovexattr(fd, name); });
  }
  // Counted as an Open of the name the path-only descriptor was opened by.
  int Reopen(int pathFd, const char* byName, int flags) override {
    const std::string name = names_.count(pathFd) ? names_[pathFd] : std::string();
    const int fd = Pass(RecordedCall(FsCall::Open, name, {}, static_cast<unsigned>(flags)),
                        [&] { return real_.Reopen(pathFd, byName, flags); });
    if (fd >= 0) names_[fd] = name;
    return fd;
  }
  int LinkDescriptor(int fd, const char* to) override {
    const int result =
        Pass(RecordedCall(FsCall::LinkDescriptor, "", to), [&] { return real_.LinkDescriptor(fd, to); });
    if (result == 0) names_[fd] = to;  // the unnamed file has a name now
    return result;
  }
  int Stat(const char* path, struct stat* info) override {
    return Pass(RecordedCall(FsCall::Stat, path), [&] { return real_.Stat(path, info); });
  }
  int Lstat(const char* path, struct stat* info) override {
    return Pass(RecordedCall(FsCall::Lstat, path), [&] { return real_.Lstat(path, info); });
  }
  int Access(const char* path, int mode) override {
    return Pass(RecordedCall(FsCall::Access, path), [&] { return real_.Access(path, mode); });
  }
  ssize_t ReadlinkOf(int fd, char* buffer, size_t size) override {
    return Pass(OnFd(FsCall::ReadlinkOf, fd), [&] { return real_.ReadlinkOf(fd, buffer, size); });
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
  int SyncDirectory(int fileInIt = -1) override {
    return Pass(RecordedCall(FsCall::SyncDirectory), [&] { return real_.SyncDirectory(fileInIt); });
  }
  // The other directory is the real one: its calls are neither failed nor recorded.
  std::unique_ptr<FileSystem> OpenDirectory(const char* name) override {
    RecordedCall call(FsCall::OpenDirectory, name);
    if (Failing(call)) return Finish(call, std::unique_ptr<FileSystem>());
    return Finish(call, real_.OpenDirectory(name));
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

  RecordedCall OnFd(FsCall call, int fd) const {
    const auto name = names_.find(fd);
    return RecordedCall(call, name == names_.end() ? std::string() : name->second);
  }

  template <typename Body>
  auto Pass(RecordedCall call, Body body) -> decltype(body()) {
    if (Failing(call)) return Finish(call, decltype(body())(-1));
    return Finish(call, body());
  }

  PosixFileSystem real_;
  std::vector<ArmedFault> faults_;
  std::vector<RecordedCall> calls_;
  std::map<int, std::string> names_;  // open descriptors and the names they were opened by
  size_t writeLimit_ = 0;
};

}  // namespace quelt::testing
