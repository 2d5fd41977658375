// The replace of the start-up file: one exchange of the two names (or a
// rename that never replaces, when there was no file at start), each name
// checked by device and inode before and after, the directory flushed, the
// old copy removed last. Names are only ever compared, renamed or removed,
// never followed.
#include "driver/startup_file_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>

#include "driver/startup_file.h"

namespace quelt {

namespace {

[[noreturn]] void FailStep(int error, StartupFileStep step, const std::string& name) {
  RaiseSystemError(error, StartupFilePlace(step), name);
}

[[noreturn]] void FoundInstead(StartupFileStep step, const std::string& what) {
  RaiseError(message::kFileAlreadyExists, StartupFilePlace(step), what);
}

// Whether a name holds that file; a name that holds nothing does not.
bool Holds(FileSystem& directory, const char* name, const struct stat& file, StartupFileStep step) {
  struct stat info {};
  if (directory.Lstat(name, &info) == 0) return SameFile(info, file);
  if (errno != ENOENT) FailStep(errno, step, name);
  return false;
}

// What a name holds, for the message.
std::string Found(FileSystem& directory, const char* name) {
  struct stat info {};
  if (directory.Lstat(name, &info) != 0) return errno == ENOENT ? "nothing" : "a name that cannot be looked at";
  if (S_ISLNK(info.st_mode)) return "a symbolic link";
  if (S_ISDIR(info.st_mode)) return "a directory";
  if (S_ISFIFO(info.st_mode)) return "a FIFO";
  if (S_ISSOCK(info.st_mode)) return "a socket";
  if (S_ISREG(info.st_mode)) return "another file";
  return "a device";
}

void SyncDirectory(FileSystem& directory) {
  if (directory.SyncDirectory() != 0) FailStep(errno, kSyncDirectory, ".");
}

// Before anything changes: the scratch name still holds the file written.
void CheckScratchName(const ReplacePlace& place, const struct stat& scratch) {
  if (Holds(place.directory, kScratchFileName, scratch, kCheckScratchName)) return;
  FoundInstead(kCheckScratchName, place.scratchShown + ": " + Found(place.directory, kScratchFileName) +
                                      " in place of the new file; " + place.shown + " not replaced");
}

// The old file still holds the start-up name and is still as it was read.
void CheckUnchanged(const ReplacePlace& place, const OldStartupFile& old, struct stat& now) {
  if (place.directory.Fstat(old.fd, &now) != 0) FailStep(errno, kChangedSinceRead, place.shown);
  if (IdentityOf(now) == old.read && Holds(place.directory, place.name.c_str(), now, kChangedSinceRead)) return;
  FoundInstead(kChangedSinceRead, ChangedSinceRead(place.shown, place.scratchShown));
}

// The exchange put another file than the new one in the start-up name's
// place: the names change back, so that it holds the old file again.
[[noreturn]] void SwapBack(const ReplacePlace& place, const struct stat& old, const std::string& what) {
  FileSystem& directory = place.directory;
  if (directory.Rename(kScratchFileName, place.name.c_str(), RENAME_EXCHANGE) != 0) {
    FoundInstead(kSwapBack, what + "; the exchange could not be undone: " + std::strerror(errno));
  }
  SyncDirectory(directory);
  if (!Holds(directory, place.name.c_str(), old, kSwapBack)) {
    FoundInstead(kSwapBack, what + "; swapped back, but " + place.shown + " holds " +
                                Found(directory, place.name.c_str()) + " again");
  }
  FoundInstead(kSwapBack, what + "; swapped back, " + place.shown + " is the old file");
}

void ReplaceOldFile(const ReplacePlace& place, const struct stat& scratch, const OldStartupFile& old) {
  FileSystem& directory = place.directory;
  const char* name = place.name.c_str();
  struct stat oldNow {};
  CheckScratchName(place, scratch);
  CheckUnchanged(place, old, oldNow);
  const bool exchanged = directory.Rename(kScratchFileName, name, RENAME_EXCHANGE) == 0;
  if (!exchanged) {
    if (errno != EINVAL && errno != ENOSYS) FailStep(errno, kSwapFiles, place.shown);
    // Without the exchange a plain rename still replaces the name at once;
    // what it replaced cannot be put back.
    if (directory.Rename(kScratchFileName, name, 0) != 0) FailStep(errno, kSwapFiles, place.shown);
  }
  if (!Holds(directory, name, scratch, kCheckStartupName)) {
    const std::string what = place.scratchShown + ": " + Found(directory, name) + " took the new file's place at the swap";
    if (!exchanged) FoundInstead(kCheckStartupName, what + "; it now stands as " + place.shown);
    if (!Holds(directory, kScratchFileName, oldNow, kCheckStartupName)) {
      FoundInstead(kCheckStartupName, what + "; the old file is no longer at hand to be put back");
    }
    SwapBack(place, oldNow, what);
  }
  // The old copy goes last, unless another object took its name since (or
  // came out of the start-up name at the exchange): that is not the
  // program's to remove or to put back. A name emptied since is done with.
  struct stat copy {};
  const bool copyThere = exchanged && directory.Lstat(kScratchFileName, &copy) == 0;
  if (exchanged && !copyThere && errno != ENOENT) FailStep(errno, kCheckScratchName, place.scratchShown);
  if (copyThere && !SameFile(copy, oldNow)) {
    FoundInstead(kCheckScratchName, place.scratchShown + ": " + Found(directory, kScratchFileName) +
                                        " in place of the old copy after the swap, left there; " + place.shown +
                                        " is the new file");
  }
  SyncDirectory(directory);
  // A name another user has taken away since is no longer the program's.
  if (copyThere && directory.Unlink(kScratchFileName) != 0 && errno != ENOENT) {
    FailStep(errno, kRemoveOldCopy, place.scratchShown);
  }
}

// There was no file at start: one that has appeared since is left alone.
void PlaceNewFile(const ReplacePlace& place, const struct stat& scratch) {
  FileSystem& directory = place.directory;
  const char* name = place.name.c_str();
  CheckScratchName(place, scratch);
  bool linked = false;
  if (directory.Rename(kScratchFileName, name, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) FailStep(errno, kPlaceNewFile, place.shown);
    // A hard link never replaces either.
    if (directory.Link(kScratchFileName, name) != 0) FailStep(errno, kPlaceNewFile, place.shown);
    linked = true;
  }
  if (!Holds(directory, name, scratch, kCheckStartupName)) {
    // What the program itself put under the name goes again.
    const std::string what = place.scratchShown + ": " + Found(directory, name) + " took the new file's place";
    const bool undone = linked ? directory.Unlink(name) == 0
                               : directory.Rename(name, kScratchFileName, RENAME_NOREPLACE) == 0;
    FoundInstead(kCheckStartupName, what + (undone ? "; taken back, " + place.shown + " is not written"
                                                   : "; it could not be taken back from " + place.shown));
  }
  if (linked && directory.Unlink(kScratchFileName) != 0 && errno != ENOENT) {
    FailStep(errno, kRemoveScratchName, place.scratchShown);
  }
  SyncDirectory(directory);
}

// The names of a claim, as plain values a signal handler may read.
std::atomic<int> claimedDirectory{-1};
std::atomic<uint64_t> madeDevice{0}, madeInode{0}, oldDevice{0}, oldInode{0}, lockDevice{0}, lockInode{0};
static_assert(std::atomic<uint64_t>::is_always_lock_free);

bool NamedIs(int directory, const char* name, const std::atomic<uint64_t>& device, const std::atomic<uint64_t>& inode) {
  struct stat info {};
  return inode.load() != 0 && ::fstatat(directory, name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<uint64_t>(info.st_dev) == device.load() && static_cast<uint64_t>(info.st_ino) == inode.load();
}

}  // namespace

std::string ChangedSinceRead(const std::string& shown, const std::string& scratchShown) {
  return shown + ": changed since it was read; the new settings are in " + scratchShown;
}

void ReplaceStartupFile(const ReplacePlace& place, const struct stat& scratch, const OldStartupFile* old) {
  if (old) {
    ReplaceOldFile(place, scratch, *old);
  } else {
    PlaceNewFile(place, scratch);
  }
  // The end: this run's file and no other is in place.
  if (!Holds(place.directory, place.name.c_str(), scratch, kCheckStartupName)) {
    FoundInstead(kCheckStartupName, place.shown + ": " + Found(place.directory, place.name.c_str()) +
                                        " in place of the new file right after the swap");
  }
}

ScratchNameClaim::ScratchNameClaim(FileSystem& directory, const struct stat& lockFile) {
  // Only the real file system has a directory a handler can reach; the
  // seams tests put in its place are never ended by a signal.
  const int fd = directory.DirectoryFd();
  if (fd < 0) return;
  lockDevice = lockFile.st_dev;
  lockInode = lockFile.st_ino;
  claimedDirectory = fd;
}

ScratchNameClaim::~ScratchNameClaim() {
  claimedDirectory = -1;
  for (auto* value : {&madeDevice, &madeInode, &oldDevice, &oldInode, &lockDevice, &lockInode}) *value = 0;
}

void ScratchNameClaim::Made(const struct stat& scratch) {
  madeDevice = scratch.st_dev;
  madeInode = scratch.st_ino;
}

void ScratchNameClaim::OldCopy(const struct stat& old) {
  oldDevice = old.st_dev;
  oldInode = old.st_ino;
}

void RemoveScratchFileNow() noexcept {
  const int directory = claimedDirectory.exchange(-1);
  if (directory < 0) return;
  const int savedErrno = errno;
  // Until the file made is known, the name is the one this run is making.
  if (madeInode.load() == 0 || NamedIs(directory, kScratchFileName, madeDevice, madeInode) ||
      NamedIs(directory, kScratchFileName, oldDevice, oldInode)) {
    ::unlinkat(directory, kScratchFileName, 0);
  }
  if (NamedIs(directory, kLockFileName, lockDevice, lockInode)) ::unlinkat(directory, kLockFileName, 0);
  errno = savedErrno;
}

}  // namespace quelt
