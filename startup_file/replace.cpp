// The replace of the start-up file: one exchange of the two names (or a
// rename that never replaces, when there was no file at start), each name
// checked by device and inode before and after, the directory flushed, the
// old copy removed last. Names are only ever compared, renamed or removed,
// never followed.
#include "startup_file/replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "startup_file/common.h"

namespace quelt {

namespace {

// Whether a name holds that file; a name that holds nothing does not.
bool Holds(const ReplacePlace& place, const char* name, const struct stat& file, StartupFileStep step) {
  struct stat info {};
  if (place.directory.Lstat(name, &info) == 0) return SameFile(info, file);
  if (errno != ENOENT) FailStep(errno, step, place.directoryNamed + name);
  return false;
}

// Whether the start-up name holds the new file, once it was given that name.
// When the name cannot be looked at, nobody can say: the run stops so.
bool HoldsNewFile(const ReplacePlace& place, const struct stat& scratch) {
  struct stat info {};
  if (place.directory.Lstat(place.name.c_str(), &info) == 0) return SameFile(info, scratch);
  if (errno == ENOENT) return false;
  const int error = errno;
  RaiseError(CodeForErrno(error), StartupFilePlace(kCheckStartupName),
             "the new file was given the name " + place.shown + ", but the name could not be looked at after that (" +
                 std::strerror(error) + "): whether it holds the new settings is not known; " + place.scratchShown +
                 " is left as it stands");
}

// What a name holds, for the message.
std::string Found(FileSystem& directory, const char* name) {
  struct stat info {};
  if (directory.Lstat(name, &info) != 0) return errno == ENOENT ? "nothing" : "a name that cannot be looked at";
  return S_ISREG(info.st_mode) ? "another file" : KindOf(info.st_mode);
}

// The directory flushed; one that cannot be read, through its file system.
int Flush(const ReplacePlace& place) { return place.directory.SyncDirectory(place.fileInDirectory); }

void SyncDirectory(const ReplacePlace& place) {
  if (Flush(place) != 0) FailStep(errno, kSyncDirectory, place.directoryNamed.empty() ? "." : place.directoryNamed);
}

// Before anything changes: the scratch name still holds the file written.
void CheckScratchName(const ReplacePlace& place, const struct stat& scratch) {
  if (Holds(place, kScratchFileName, scratch, kCheckScratchName)) return;
  FoundInstead(kCheckScratchName, place.scratchShown + ": " + Found(place.directory, kScratchFileName) +
                                      " in place of the new file; " + place.shown + " not replaced");
}

// The old file still holds the start-up name and is still as it was read.
void CheckUnchanged(const ReplacePlace& place, const OldStartupFile& old, struct stat& now) {
  if (place.directory.Fstat(old.fd, &now) != 0) FailStep(errno, kChangedSinceRead, place.shown);
  if (IdentityOf(now) == old.read && Holds(place, place.name.c_str(), now, kChangedSinceRead)) return;
  FoundInstead(kChangedSinceRead, ChangedSinceRead(place.shown, place.scratchShown));
}

// The exchange put another file than the new one in the start-up name's
// place: the names change back, so that it holds the old file again.
[[noreturn]] void SwapBack(const ReplacePlace& place, const struct stat& old, const std::string& what) {
  FileSystem& directory = place.directory;
  if (directory.Rename(kScratchFileName, place.name.c_str(), RENAME_EXCHANGE) != 0) {
    FoundInstead(kSwapBack, what + "; the exchange could not be undone: " + std::strerror(errno));
  }
  SyncDirectory(place);
  if (!Holds(place, place.name.c_str(), old, kSwapBack)) {
    FoundInstead(kSwapBack, what + "; swapped back, but " + place.shown + " holds " +
                                Found(directory, place.name.c_str()) + " again");
  }
  FoundInstead(kSwapBack, what + "; swapped back, " + place.shown + " is the old file");
}

// What could not be done once the new file held the start-up name. Each
// step after that point still runs where it makes sense, and all that
// failed is told at the end, the directory's flush first.
class Leftovers {
 public:
  void Add(ErrorCode code, StartupFileStep step, std::string what) {
    if (whats_.empty()) first_ = {code, step};
    whats_.push_back(std::move(what));
  }
  void AddSystem(int error, StartupFileStep step, const std::string& what) {
    Add(CodeForErrno(error), step, what + " (" + std::strerror(error) + ")");
  }
  void NotFlushed(int error, bool oldCopyKept, const std::string& scratchShown) {
    flushError_ = error;
    flushNote_ = oldCopyKept ? "; the old file is kept as " + scratchShown : "";
  }

  std::optional<ErrorStop> Told(const std::string& shown) const {
    if (flushError_ == 0 && whats_.empty()) return std::nullopt;
    std::vector<std::string> whats;
    std::pair<ErrorCode, StartupFileStep> first = first_;
    if (flushError_ != 0) {
      whats.push_back(std::string("the directory could not be flushed to the disk (") + std::strerror(flushError_) +
                      "), so a crash may still undo the change" + flushNote_);
      first = {CodeForErrno(flushError_), kSyncDirectory};
    }
    whats.insert(whats.end(), whats_.begin(), whats_.end());
    std::string what;
    for (const std::string& one : whats) what += (what.empty() ? "" : "; and ") + one;
    return NotCompleted(first.first, first.second, shown, flushError_ == 0, what);
  }

 private:
  std::pair<ErrorCode, StartupFileStep> first_;
  std::vector<std::string> whats_;
  int flushError_ = 0;
  std::string flushNote_;
};

// After the exchange: the old file's copy under the scratch name goes last,
// once the directory is flushed, unless another object took that name since
// (or came out of the start-up name at the exchange): that is not the
// program's to remove or to put back. A name emptied since is done with.
std::optional<ErrorStop> FinishExchange(const ReplacePlace& place, bool exchanged, const struct stat& oldNow) {
  FileSystem& directory = place.directory;
  Leftovers leftovers;
  struct stat copy {};
  const bool copyThere = exchanged && directory.Lstat(kScratchFileName, &copy) == 0;
  if (exchanged && !copyThere && errno != ENOENT) {
    leftovers.AddSystem(errno, kCheckScratchName, place.scratchShown + ", the old file's copy, could not be looked at");
  }
  const bool copyOurs = copyThere && SameFile(copy, oldNow);
  if (copyThere && !copyOurs) {
    leftovers.Add(ErrorCode::kFileAlreadyExists, kCheckScratchName,
                  place.scratchShown + " holds " + Found(directory, kScratchFileName) +
                      " in place of the old copy after the swap, left there");
  }
  if (Flush(place) != 0) {
    // Until the directory is on the disk, the old file stays to hand.
    leftovers.NotFlushed(errno, copyOurs, place.scratchShown);
    return leftovers.Told(place.shown);
  }
  // A name another user has taken away since is no longer the program's.
  if (copyOurs && directory.Unlink(kScratchFileName) != 0 && errno != ENOENT) {
    leftovers.AddSystem(errno, kRemoveOldCopy, "the old file could not be removed from " + place.scratchShown);
  }
  return leftovers.Told(place.shown);
}

std::optional<ErrorStop> ReplaceOldFile(const ReplacePlace& place, const struct stat& scratch, const OldStartupFile& old) {
  FileSystem& directory = place.directory;
  const char* name = place.name.c_str();
  struct stat oldNow {};
  CheckScratchName(place, scratch);
  CheckUnchanged(place, old, oldNow);
  // From the exchange on, what is in place is told before the run ends.
  HoldEndingSignals();
  const bool exchanged = directory.Rename(kScratchFileName, name, RENAME_EXCHANGE) == 0;
  if (!exchanged) {
    if (errno != EINVAL && !NotSupportedHere(errno)) FailStep(errno, kSwapFiles, place.shown);
    // Without the exchange a plain rename still replaces the name at once;
    // what it replaced cannot be put back.
    if (directory.Rename(kScratchFileName, name, 0) != 0) FailStep(errno, kSwapFiles, place.shown);
  }
  if (!HoldsNewFile(place, scratch)) {
    const std::string what = place.scratchShown + ": " + Found(directory, name) + " took the new file's place at the swap";
    if (!exchanged) FoundInstead(kCheckStartupName, what + "; it now stands as " + place.shown);
    if (!Holds(place, kScratchFileName, oldNow, kCheckStartupName)) {
      FoundInstead(kCheckStartupName, what + "; the old file is no longer at hand to be put back");
    }
    SwapBack(place, oldNow, what);
  }
  return FinishExchange(place, exchanged, oldNow);
}

// What holds the start-up name where there was no file at start, left
// alone: another file that has appeared since, or what the reader took for
// no file (a FIFO, a directory, a link), which may have been there from the
// start.
[[noreturn]] void NotReplaced(const ReplacePlace& place) {
  struct stat there {};
  const char* name = place.name.c_str();
  std::string what = "nothing that can be looked at";
  if (place.directory.Lstat(name, &there) == 0) {
    what = S_ISREG(there.st_mode)   ? "another file appeared since the start"
           : S_ISLNK(there.st_mode) ? "a symbolic link, not followed"
                                    : KindOf(there.st_mode) + ", not an ordinary file";
  }
  FoundInstead(kPlaceNewFile, place.shown + ": " + what + "; not replaced");
}

// There was no file at start: one that has appeared since is left alone.
std::optional<ErrorStop> PlaceNewFile(const ReplacePlace& place, const struct stat& scratch) {
  FileSystem& directory = place.directory;
  const char* name = place.name.c_str();
  CheckScratchName(place, scratch);
  bool linked = false;
  HoldEndingSignals();
  if (directory.Rename(kScratchFileName, name, RENAME_NOREPLACE) != 0) {
    if (errno == EEXIST) NotReplaced(place);
    if (errno != EINVAL && !NotSupportedHere(errno)) FailStep(errno, kPlaceNewFile, place.shown);
    // A hard link never replaces either.
    linked = directory.Link(kScratchFileName, name) == 0;
    if (!linked && errno == EEXIST) NotReplaced(place);
    if (!linked && errno != EPERM && !NotSupportedHere(errno)) {
      FailStep(errno, kPlaceNewFile, place.shown);
    }
    // A file system with neither (FAT) gets a plain rename where the name
    // holds nothing just before it: only a name made in that instant could
    // be replaced, and the check after the rename tells of it no more.
    if (!linked) {
      struct stat there {};
      if (directory.Lstat(name, &there) == 0) NotReplaced(place);
      if (errno != ENOENT) FailStep(errno, kPlaceNewFile, place.shown);
      if (directory.Rename(kScratchFileName, name, 0) != 0) FailStep(errno, kPlaceNewFile, place.shown);
    }
  }
  if (!HoldsNewFile(place, scratch)) {
    // What the program itself put under the name goes again.
    const std::string what = place.scratchShown + ": " + Found(directory, name) + " took the new file's place";
    const bool undone = linked ? directory.Unlink(name) == 0
                               : directory.Rename(name, kScratchFileName, RENAME_NOREPLACE) == 0;
    FoundInstead(kCheckStartupName, what + (undone ? "; taken back, " + place.shown + " is not written"
                                                   : "; it could not be taken back from " + place.shown));
  }
  // The new file holds the name from here on.
  Leftovers leftovers;
  if (linked && directory.Unlink(kScratchFileName) != 0 && errno != ENOENT) {
    leftovers.AddSystem(errno, kRemoveScratchName, "its second name " + place.scratchShown + " could not be removed");
  }
  if (Flush(place) != 0) leftovers.NotFlushed(errno, false, place.scratchShown);
  return leftovers.Told(place.shown);
}

}  // namespace

std::string ChangedSinceRead(const std::string& shown, const std::string& scratchShown) {
  return shown + ": changed since it was read; the new settings are in " + scratchShown;
}

ErrorStop NotCompleted(ErrorCode code, StartupFileStep step, const std::string& shown, bool flushed,
                       const std::string& what) {
  return ErrorStop{code, StartupFilePlace(step),
                   shown + " is the new file: the new settings are in place" + (flushed ? " and flushed to the disk" : "") +
                       ", but " + what};
}

std::optional<ErrorStop> ReplaceStartupFile(const ReplacePlace& place, const struct stat& scratch,
                                            const OldStartupFile* old) {
  std::optional<ErrorStop> unfinished = old ? ReplaceOldFile(place, scratch, *old) : PlaceNewFile(place, scratch);
  // The end: this run's file and no other is in place.
  if (!HoldsNewFile(place, scratch)) {
    FoundInstead(kCheckStartupName, place.shown + ": " + Found(place.directory, place.name.c_str()) +
                                        " in place of the new file right after the swap");
  }
  return unfinished;
}

}  // namespace quelt
