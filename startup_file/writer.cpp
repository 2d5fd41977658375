// The start-up file's writer: the header, the edit mode, the display mark
// and one line for each item that differs from its built-in values, into
// KORVANE.XNI beside the start-up file, under the writers' lock; the new
// file takes the old one's owner, bits and attributes through its
// descriptor, and the replace then gives it the start-up file's name.
#include "startup_file/writer.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "console/today_date.h"
#include "platform/signal_removals.h"
#include "startup_file/change.h"
#include "startup_file/common.h"
#include "startup_file/lock.h"
#include "startup_file/metadata.h"
#include "startup_file/place.h"
#include "startup_file/replace.h"

namespace quelt {

namespace {

bool ItemChanged(const RunState& state, int item) {
  for (const DisplayKind kind : kDisplayKinds) {
    if (state.currentAttributes.at(kind, item) != state.defaultAttributes.at(kind, item)) return true;
  }
  return false;
}

// Every write of the lines is the step that writes the scratch file.
constexpr ErrorPlace kWriting = StartupFilePlace(kWriteScratch);

void WriteLines(FileServices& files, const RunState& state) {
  for (const std::string& line : WrittenLines(state, TodayDate(files.clock()))) {
    files.WriteFileLine(kStartupFileNumber, line, kWriting);
  }
}

}  // namespace

std::vector<std::string> WrittenLines(const RunState& state, std::string_view date) {
  std::vector<std::string> lines = {std::string(kHeaderLineStart) + " " + std::string(date)};
  if (state.editMode == EditMode::kReplace) lines.emplace_back("%E");
  if (state.displayKind == DisplayKind::kMultiColourMonitor) lines.emplace_back("%C");
  for (int item = 1; item <= kItems; ++item) {
    if (!ItemChanged(state, item)) continue;
    // "&C 15,15,30": the letter of the item, then its three values.
    lines.push_back(std::string("&") + Item(item).letter() + " " +
                    std::to_string(state.currentAttributes.at(DisplayKind::kMonochromeAdapter, item)) + "," +
                    std::to_string(state.currentAttributes.at(DisplayKind::kSingleColourMonitor, item)) + "," +
                    std::to_string(state.currentAttributes.at(DisplayKind::kMultiColourMonitor, item)));
  }
  return lines;
}

namespace {

// A descriptor closed when the writer is done with it.
class HeldFile {
 public:
  HeldFile(FileSystem& fileSystem, int fd) : fileSystem_(fileSystem), fd_(fd) {}
  ~HeldFile() {
    if (fd_ >= 0) fileSystem_.Close(fd_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  int fd() const { return fd_; }
  // Closes now, reporting a failure.
  int Close() {
    const int fd = fd_;
    fd_ = -1;
    return fileSystem_.Close(fd);
  }

 private:
  FileSystem& fileSystem_;
  int fd_;
};

// What the old file is at F10, beside the file that was read.
enum class OldFileState { kAsRead, kGone, kNotOrdinary, kChanged, kReadOnly };

// Opens the old file found, once and without following a link (a name that
// is not an ordinary file is never opened), and holds it against what the
// reader took from it.
OldFileState OpenOldFile(const StartupFileLocation& location, const RunState& state, std::optional<HeldFile>& held,
                         struct stat& info) {
  int fd = -1;
  switch (OpenFound(location, kOpenOldFile, fd, info)) {
    case Opening::kOpened:
      break;
    case Opening::kGone:
      return OldFileState::kGone;
    case Opening::kNotOrdinary:
      return OldFileState::kNotOrdinary;
    case Opening::kReplaced:
      return OldFileState::kChanged;
  }
  held.emplace(*location.directory, fd);
  if (!SameAsRead(*location.directory, fd, info, state, location.shown)) return OldFileState::kChanged;
  // Read-only is judged by the bits alone, so that root is refused too.
  if ((info.st_mode & 0222) == 0) return OldFileState::kReadOnly;
  return OldFileState::kAsRead;
}

// The start-up file's directory as messages show it: beside a link's
// target, with the path of its directory; from a directory the user named,
// that path before it (a relative path from there).
std::string DirectoryPathShown(const StartupFileLocation& location, const RunState& state) {
  if (location.directoryPath.starts_with("/")) return location.directoryPath;
  return state.directoryShown + location.directoryPath;
}

// A name beside the start-up file as messages show it.
std::string Beside(const StartupFileLocation& location, const RunState& state, const char* name) {
  return DirectoryPathShown(location, state) + name;
}

// The start-up file's directory, for the lock's messages; once the user
// named the working directory, the lock file's path from there.
std::string DirectoryShown(const StartupFileLocation& location, const RunState& state) {
  if (!state.directoryShown.empty()) return Beside(location, state, kLockFileName);
  if (location.directoryPath.empty()) return "the current directory";
  return "the link target's directory " + location.directoryPath;
}

// The scratch file as the file services and the copy of the old file's
// metadata name it: from the directory the user named; at F10 by its name.
std::string ScratchNamed(const StartupFileLocation& location, const RunState& state) {
  if (!state.directoryShown.empty()) return Beside(location, state, kScratchFileName);
  return kScratchFileName;
}

// The scratch file open as `scratchFd` written, given the old file's
// metadata and closed (`complete` then set), and put in the start-up
// file's place.
std::optional<ErrorStop> Replace(FileServices& files, FileSystem& directory, const StartupFileLocation& location,
                                 const RunState& state, int scratchFd, const struct stat& scratch, bool& complete) {
  const std::string scratchShown = Beside(location, state, kScratchFileName);
  const std::string scratchNamed = ScratchNamed(location, state);
  WriteLines(files, state);

  std::optional<HeldFile> oldFile;
  struct stat old {};
  OldFileState oldState = OldFileState::kAsRead;
  if (state.startupFileFound) {
    oldState = OpenOldFile(location, state, oldFile, old);
    if (oldState == OldFileState::kAsRead) CopyFileMetadata(directory, oldFile->fd(), old, scratchFd, scratchNamed);
  }
  // Held open past its closing, so that no other file can take its device
  // and inode before the replace has checked the names.
  const int keptFd = directory.Dup(scratchFd);
  if (keptFd < 0) RaiseSystemError(errno, StartupFilePlace(kCloseScratch), scratchShown);
  HeldFile kept(directory, keptFd);
  files.CloseFile(kStartupFileNumber, StartupFilePlace(kCloseScratch));
  complete = true;

  switch (oldState) {
    case OldFileState::kAsRead:
      break;
    case OldFileState::kGone:
      RaiseSystemError(ENOENT, StartupFilePlace(kCheckOldFile), location.shown);
    case OldFileState::kNotOrdinary:
      RaiseError(ErrorCode::kFileNotFound, StartupFilePlace(kCheckOldFile),
                 location.shown + ": " + KindOf(location.found->st_mode) + ", not an ordinary file");
    case OldFileState::kChanged:
      RaiseError(ErrorCode::kFileAlreadyExists, StartupFilePlace(kChangedSinceRead),
                 ChangedSinceRead(location.shown, scratchShown));
    case OldFileState::kReadOnly:
      RaiseError(ErrorCode::kFileAlreadyExists, StartupFilePlace(kOldFileReadOnly), location.shown + ": read-only");
  }
  std::optional<OldStartupFile> replaced;
  // After the exchange the scratch name holds the old file, also this run's.
  SignalRemoval oldCopyRemoval;
  if (state.startupFileFound) {
    // From here on it must stay as it is now, change time included.
    replaced = OldStartupFile{oldFile->fd(), IdentityOf(old)};
    oldCopyRemoval = SignalRemoval(directory.DirectoryFd(), kScratchFileName, old);
  }
  const std::string directoryNamed = state.directoryShown.empty() ? "" : DirectoryPathShown(location, state);
  std::optional<ErrorStop> unfinished =
      ReplaceStartupFile({directory, location.name, location.shown, scratchShown, directoryNamed, kept.fd()}, scratch,
                         replaced ? &*replaced : nullptr);
  // The last close of the new file: where a network file system reports.
  if (kept.Close() != 0 && errno != EINTR && !unfinished) {
    const int error = errno;
    unfinished = NotCompleted(CodeForErrno(error), kCloseScratch, location.shown, true,
                              std::string("its last close failed (") + std::strerror(error) + ")");
  }
  return unfinished;
}

// The note a stop gets while the scratch file holds the new settings.
void TellScratchKept(ErrorStop& stop, const std::string& scratchShown) {
  const std::string note = "the new settings are in " + scratchShown;
  if (stop.detail.find(note) != std::string::npos) return;
  stop.detail += (stop.detail.empty() ? "" : "; ") + note;
}

std::optional<ErrorStop> Write(FileServices& files, FileSystem& directory, const StartupFileLocation& location,
                               const RunState& state) {
  const std::string scratchShown = Beside(location, state, kScratchFileName);
  const std::string scratchNamed = ScratchNamed(location, state);
  // A signal that ends the run takes the scratch file with it: from its
  // making to its registration the signal waits, so that it is only ever
  // removed as the file made here.
  SignalRemoval scratchRemoval;
  int scratchFd = -1;
  struct stat scratch {};
  {
    const EndingSignalsHeld held;
    files.OpenOutput(kStartupFileNumber, kScratchFileName, StartupFilePlace(kCreateScratch), scratchNamed);
    scratchFd = files.Descriptor(kStartupFileNumber);
    // Without its identity the file cannot be told from another put under
    // its name since: it is left, and named.
    if (directory.Fstat(scratchFd, &scratch) != 0) {
      RaiseSystemError(errno, StartupFilePlace(kCreateScratch), scratchShown + ", left empty");
    }
    scratchRemoval = SignalRemoval(directory.DirectoryFd(), kScratchFileName, scratch);
  }
  // Every stop from here on leaves no scratch file unnamed: one that is not
  // yet complete (written, marked, flushed and closed) is of no use to
  // anyone and goes; a complete one holds the new settings, and the stop
  // says so and names it. A name that no longer holds this run's file is
  // not the writer's to touch.
  bool complete = false;
  try {
    return Replace(files, directory, location, state, scratchFd, scratch, complete);
  } catch (ErrorStop& stop) {
    struct stat named {};
    if (directory.Lstat(kScratchFileName, &named) == 0 && SameFile(named, scratch)) {
      if (!complete) {
        directory.Unlink(kScratchFileName);
      } else {
        TellScratchKept(stop, scratchShown);
      }
    }
    throw;
  }
}

}  // namespace

std::optional<ErrorStop> WriteStartupFile(FileServices& files, RunState& state) {
  const StartupFileLocation location = FindStartupFile(files.fileSystem(), state.startupFileFound, kStartupFileName,
                                                       state.directoryShown + kStartupFileName);
  return WriteStartupFile(files, state, location);
}

std::optional<ErrorStop> WriteStartupFile(FileServices& files, RunState& state, const StartupFileLocation& location) {
  FileSystem& directory = *location.directory;
  const WriterLock lock(directory, kLockPatience, DirectoryShown(location, state));
  // Beside a link's target, the scratch file goes through services of its own.
  std::optional<FileServices> elsewhere;
  if (&directory != &files.fileSystem()) elsewhere.emplace(directory, files.clock());
  std::optional<ErrorStop> unfinished = Write(elsewhere ? *elsewhere : files, directory, location, state);
  // The new file holds the name, also when something after that failed.
  state.startupFileWritten = location.directoryPath + location.name;
  return unfinished;
}

}  // namespace quelt
