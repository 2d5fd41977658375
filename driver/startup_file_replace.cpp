// The replace of the start-up file: one exchange of the two names (or a
// rename that never replaces, when there was no file at start), the
// directory flushed, the old copy removed last.
#include "driver/startup_file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "driver/startup_file.h"

namespace quelt {

namespace {

[[noreturn]] void FailStep(int error, StartupFileStep step, const char* name) {
  RaiseSystemError(error, StartupFilePlace(step), name);
}

// The directory of the claimed scratch name. Plain flags, since a signal
// handler reads them.
volatile sig_atomic_t scratchDirectory = -1;
volatile sig_atomic_t scratchOwned = 0;

// The permission bits the new file takes over. The old file must still be
// an ordinary file (a symbolic link lends its target's bits) and must not be
// read-only, judged by its bits alone so that root is refused too.
mode_t OldFileMode(FileSystem& fileSystem) {
  struct stat info {};
  if (fileSystem.Lstat(kStartupFileName, &info) != 0) FailStep(errno, kCheckOldFile, kStartupFileName);
  if (S_ISLNK(info.st_mode) && fileSystem.Stat(kStartupFileName, &info) != 0) {
    FailStep(errno, kCheckOldFile, kStartupFileName);
  }
  if (!S_ISREG(info.st_mode)) FailStep(ENOENT, kCheckOldFile, kStartupFileName);
  if ((info.st_mode & 0222) == 0) {
    RaiseError(message::kFileAlreadyExists, StartupFilePlace(kOldFileReadOnly),
               std::string(kStartupFileName) + ": read-only");
  }
  return info.st_mode & 07777;
}

void SyncDirectory(FileSystem& fileSystem) {
  if (fileSystem.SyncDirectory() != 0) FailStep(errno, kSyncDirectory, ".");
}

// The two names change places in one step; KORVANE.XNI then holds the old
// copy, which goes last.
void ReplaceOldFile(FileSystem& fileSystem) {
  const mode_t mode = OldFileMode(fileSystem);
  if (fileSystem.Chmod(kScratchFileName, mode) != 0) FailStep(errno, kCopyPermissions, kScratchFileName);
  const bool exchanged = fileSystem.Rename(kScratchFileName, kStartupFileName, RENAME_EXCHANGE) == 0;
  if (!exchanged) {
    if (errno != EINVAL && errno != ENOSYS) FailStep(errno, kSwapFiles, kStartupFileName);
    // Without the exchange a plain rename still replaces the name at once.
    if (fileSystem.Rename(kScratchFileName, kStartupFileName, 0) != 0) {
      FailStep(errno, kSwapFiles, kStartupFileName);
    }
  }
  SyncDirectory(fileSystem);
  if (exchanged && fileSystem.Unlink(kScratchFileName) != 0) FailStep(errno, kRemoveOldCopy, kScratchFileName);
}

// There was no file at start: one that has appeared since is left alone.
void PlaceNewFile(FileSystem& fileSystem) {
  if (fileSystem.Rename(kScratchFileName, kStartupFileName, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) FailStep(errno, kPlaceNewFile, kStartupFileName);
    // A hard link never replaces either.
    if (fileSystem.Link(kScratchFileName, kStartupFileName) != 0) FailStep(errno, kPlaceNewFile, kStartupFileName);
    if (fileSystem.Unlink(kScratchFileName) != 0) FailStep(errno, kRemoveScratchName, kScratchFileName);
  }
  SyncDirectory(fileSystem);
}

}  // namespace

void ReplaceStartupFile(FileSystem& fileSystem, bool startupFileFound) {
  if (startupFileFound) {
    ReplaceOldFile(fileSystem);
  } else {
    PlaceNewFile(fileSystem);
  }
}

ScratchNameClaim::ScratchNameClaim(FileSystem& fileSystem) {
  // Only the real file system has a directory a handler can reach; the
  // seams tests put in its place are never ended by a signal.
  const int directory = fileSystem.DirectoryFd();
  if (directory < 0) return;
  scratchDirectory = directory;
  scratchOwned = 1;
}

ScratchNameClaim::~ScratchNameClaim() { scratchOwned = 0; }

void RemoveScratchFileNow() noexcept {
  if (!scratchOwned || scratchDirectory < 0) return;
  scratchOwned = 0;
  const int savedErrno = errno;
  ::unlinkat(scratchDirectory, kScratchFileName, 0);
  errno = savedErrno;
}

}  // namespace quelt
