// The writers' lock: flock on KORVANE.LCK, a file in the directory itself,
// because a directory that may be written but not read cannot be opened
// for a lock of its own. A new lock file is made unnamed, locked, and only
// then given its name, with read access for no one the directory's bits do
// not let write there: nobody else can hold it first. The lock holds only
// while the name still is the locked file, so the last writer may remove it.
#include "startup_file/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <thread>

#include "startup_file/common.h"

namespace quelt {

namespace {

constexpr std::chrono::milliseconds kPollInterval{20};

// Messages name the lock file and its directory: "the lock file KORVANE.LCK
// in the current directory"; a `where` that is the lock file's own path
// ("DIR/KORVANE.LCK") names it by that path.
bool IsPath(const std::string& where) { return where.ends_with(kLockFileName); }
std::string LockPath(const std::string& where) { return IsPath(where) ? where : kLockFileName; }
std::string Shown(const std::string& where) {
  if (IsPath(where)) return "the lock file " + where;
  return std::string("the lock file ") + kLockFileName + " in " + where;
}

// Another object under the lock file's name is never used, nor followed.
[[noreturn]] void LockFoundInstead(const std::string& where, const std::string& what) {
  FoundInstead(kLockDirectory, Shown(where) + ": " + what);
}

struct LockFile {
  int fd = -1;
  bool locked = false;  // made here, locked before it had a name
};

// An existing lock file: looked at path-only, and opened for reading (enough
// for flock) only when it is an ordinary file, that very one; -1 when the
// name holds nothing. No O_CREAT: a sticky directory may refuse it on
// another user's file.
int OpenExisting(FileSystem& directory, const std::string& where) {
  const int look = directory.Open(kLockFileName, O_PATH | O_NOFOLLOW, 0);
  if (look < 0 && errno == ENOENT) return -1;
  if (look < 0) FailStep(errno, kLockDirectory, Shown(where));
  struct stat info {};
  if (directory.Fstat(look, &info) != 0) {
    const int error = errno;
    directory.Close(look);
    FailStep(error, kLockDirectory, Shown(where));
  }
  if (!S_ISREG(info.st_mode)) {
    directory.Close(look);
    LockFoundInstead(where, S_ISLNK(info.st_mode) ? "a symbolic link, not followed" : "not an ordinary file");
  }
  const int fd = directory.Reopen(look, kLockFileName, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  const int error = errno;
  directory.Close(look);
  // Another object under the name by then: looked at afresh, as a name
  // that held nothing.
  if (fd < 0 && error == ESTALE) return -1;
  if (fd < 0) FailStep(error, kLockDirectory, Shown(where));
  return fd;
}

// Who may open a new lock file: read for each class the directory lets
// write there (those who may replace the start-up file), nobody else.
mode_t LockMode(const struct stat& directory) { return (directory.st_mode & 0222) << 1; }

// A new lock file, locked before anyone else can open it. Where the file
// system cannot make unnamed files, or cannot name one (no /proc), it is
// made by name with its mode at once. A failure after the naming removes
// the name again: a lock file nobody holds is left to no one.
LockFile MakeNew(FileSystem& directory, const std::string& where, struct stat& identity, SignalRemoval& removal) {
  struct stat here {};
  if (directory.Lstat(".", &here) != 0) FailStep(errno, kLockDirectory, Shown(where));
  const mode_t mode = LockMode(here);
  bool named = false;
  const auto failed = [&](int fd, int error) {
    struct stat made {};
    if (named && directory.Fstat(fd, &made) == 0) {
      struct stat now {};
      if (directory.Lstat(kLockFileName, &now) == 0 && SameFile(now, made)) directory.Unlink(kLockFileName);
    }
    if (fd >= 0) directory.Close(fd);
    if (error == ENOSPC) {
      RaiseError(ErrorCode::kTooManyFiles, StartupFilePlace(kLockDirectory), Shown(where) + ": no room in the directory");
    }
    FailStep(error, kLockDirectory, Shown(where));
  };
  int fd = directory.Open(".", O_TMPFILE | O_RDWR | O_NOCTTY, mode);
  bool unnamed = fd >= 0;
  if (!unnamed && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) failed(-1, errno);
  // A signal between the naming and the registration for its handler would
  // leave the name behind: it waits until both are done, or neither.
  const EndingSignalsHeld held;
  // The umask may have taken bits away, never added them; the group is
  // the directory's, where the maker may give it. A file system without
  // owners or modes (FAT) keeps what it gives every file. False when
  // another copy locked the named file first: it is that copy's.
  const auto setUp = [&] {
    if (directory.Fchown(fd, static_cast<uid_t>(-1), here.st_gid) != 0 && errno != EPERM && !NotSupportedHere(errno)) {
      failed(fd, errno);
    }
    if (directory.Fchmod(fd, mode) != 0 && !NotSupportedHere(errno)) failed(fd, errno);
    if (directory.Flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK || !named) failed(fd, errno);
      directory.Close(fd);
      return false;
    }
    if (directory.Fstat(fd, &identity) != 0) failed(fd, errno);
    return true;
  };
  if (unnamed) {
    setUp();
    if (directory.LinkDescriptor(fd, kLockFileName) != 0) {
      const int error = errno;
      directory.Close(fd);
      if (error == EEXIST) return {};
      // Without /proc only a privileged process may name an unnamed file.
      if (error != ENOENT && error != EPERM && !NotSupportedHere(error)) failed(-1, error);
      unnamed = false;
    }
  }
  if (!unnamed) {
    fd = directory.Open(kLockFileName, O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY, mode);
    if (fd < 0 && errno == EEXIST) return {};
    if (fd < 0) failed(-1, errno);
    named = true;
    if (!setUp()) return {};
  }
  removal = SignalRemoval(directory.DirectoryFd(), kLockFileName, identity);
  return {fd, true};
}

}  // namespace

WriterLock::WriterLock(FileSystem& directory, std::chrono::milliseconds patience, std::string where)
    : directory_(directory) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  const auto release = [&] {
    if (fd_ >= 0) directory_.Close(fd_);
    fd_ = -1;
  };
  const auto giveUp = [&](int error) {
    release();
    FailStep(error, kLockDirectory, Shown(where));
  };
  const auto outwaited = [&] {
    release();
    const auto count = patience.count();
    const std::string waited = count % 1000 == 0 ? std::to_string(count / 1000) + " s" : std::to_string(count) + " ms";
    RaiseError(ErrorCode::kFileAlreadyOpen, StartupFilePlace(kLockDirectory),
               LockPath(where) + ": held by another process: see lslocks; gave up waiting after " + waited);
  };
  for (;;) {
    fd_ = OpenExisting(directory_, where);
    if (fd_ < 0) {
      const LockFile made = MakeNew(directory_, where, identity_, removal_);
      fd_ = made.fd;
      if (made.locked) return;
      continue;  // another writer named one first
    }
    if (directory_.Fstat(fd_, &identity_) != 0) giveUp(errno);
    while (directory_.Flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) giveUp(errno);
      if (std::chrono::steady_clock::now() >= deadline) outwaited();
      std::this_thread::sleep_for(kPollInterval);
    }
    // A writer that finished before us removed the name: lock afresh.
    struct stat named {};
    if (directory_.Lstat(kLockFileName, &named) == 0) {
      if (SameFile(named, identity_)) {
        removal_ = SignalRemoval(directory_.DirectoryFd(), kLockFileName, identity_);
        return;
      }
    } else if (errno != ENOENT) {
      giveUp(errno);
    }
    release();
    if (std::chrono::steady_clock::now() >= deadline) outwaited();
  }
}

WriterLock::~WriterLock() {
  if (fd_ < 0) return;
  struct stat named {};
  if (directory_.Lstat(kLockFileName, &named) == 0 && SameFile(named, identity_)) directory_.Unlink(kLockFileName);
  removal_.Release();
  directory_.Close(fd_);
}

}  // namespace quelt
