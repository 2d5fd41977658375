// The writers' lock: flock on KORVANE.LCK, a file in the directory itself,
// because a directory that may be written but not read cannot be opened
// for a lock of its own. The lock holds only while the name still is the
// locked file, so the last writer may remove it.
#include "startup_file/lock.h"

#include <fcntl.h>
#include <sys/file.h>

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

// The lock file, opened for reading only (enough for flock). An existing one
// is opened without O_CREAT, as a sticky directory may refuse O_CREAT on
// another user's file; a new one may be locked by every user.
int OpenLockFile(FileSystem& directory, const std::string& where) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
  for (;;) {
    int fd = directory.Open(kLockFileName, kFlags, 0);
    if (fd >= 0) return fd;
    if (errno == ELOOP) LockFoundInstead(where, "a symbolic link, not followed");
    const int openError = errno;
    if (openError != ENOENT) FailStep(openError, kLockDirectory, Shown(where));
    fd = directory.Open(kLockFileName, kFlags | O_CREAT | O_EXCL, 0444);
    if (fd >= 0) {
      if (directory.Fchmod(fd, 0444) != 0) {
        const int error = errno;
        directory.Close(fd);
        FailStep(error, kLockDirectory, Shown(where));
      }
      return fd;
    }
    // No room for the name is "Too many files", as for the scratch file.
    const int createError = errno;
    if (createError == ENOSPC) {
      RaiseError(ErrorCode::kTooManyFiles, StartupFilePlace(kLockDirectory), Shown(where) + ": no room in the directory");
    }
    if (createError != EEXIST) FailStep(createError, kLockDirectory, Shown(where));
  }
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
               LockPath(where) + ": another copy of the program is writing " + kStartupFileName +
                   "; gave up waiting after " + waited);
  };
  for (;;) {
    fd_ = OpenLockFile(directory_, where);
    if (directory_.Fstat(fd_, &identity_) != 0) giveUp(errno);
    if (!S_ISREG(identity_.st_mode)) {
      release();
      LockFoundInstead(where, "not an ordinary file");
    }
    while (directory_.Flock(fd_, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EINTR) continue;
      if (errno != EWOULDBLOCK) giveUp(errno);
      if (std::chrono::steady_clock::now() >= deadline) outwaited();
      std::this_thread::sleep_for(kPollInterval);
    }
    // A writer that finished before us removed the name: lock afresh.
    struct stat named {};
    if (directory_.Lstat(kLockFileName, &named) == 0) {
      if (SameFile(named, identity_)) return;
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
  directory_.Close(fd_);
}

}  // namespace quelt
