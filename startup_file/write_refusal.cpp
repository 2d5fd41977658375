// The look before a write without a screen.
#include "startup_file/write_refusal.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "startup_file/common.h"

namespace quelt {

namespace {

ErrorStop Refused(ErrorCode code, StartupFileStep step, const std::string& what) {
  return ErrorStop{code, StartupFilePlace(step), what + "; nothing written"};
}

std::string Reason(int error) {
  if (error == EROFS) return " is on a read-only file system";
  return std::string(" cannot be written (") + std::strerror(error) + ")";
}

}  // namespace

std::optional<ErrorStop> WriteRefusal(const StartupFileLocation& location, const RunState& state) {
  FileSystem& directory = *location.directory;
  // Names beside the file as messages show them: from the directory the
  // user named, or absolute after an absolute link.
  const std::string beside =
      location.directoryPath.starts_with("/") ? location.directoryPath : state.directoryShown + location.directoryPath;
  const std::string directoryShown = beside.empty() ? "the current directory" : "the directory " + beside;
  struct stat info {};
  // A FIFO, a directory, a device or a link that leads to no ordinary file
  // under the name was read as no file; the write would find it in its way.
  if (!state.startupFileFound && directory.Lstat(location.name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
    return Refused(ErrorCode::kFileAlreadyExists, kPlaceNewFile,
                   location.shown + ": " + (S_ISLNK(info.st_mode) ? std::string("a symbolic link that leads to no ordinary file")
                                                                  : KindOf(info.st_mode) + ", not an ordinary file"));
  }
  if (state.startupFileFound && directory.Lstat(location.name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
      (info.st_mode & 0222) == 0) {
    return Refused(ErrorCode::kAccessDenied, kOldFileReadOnly, location.shown + ": read-only");
  }
  // The directory's own permission, as the system judges it for this
  // user (groups and ACLs included).
  if (directory.Access(".", W_OK | X_OK) != 0) {
    const int error = errno;
    return Refused(CodeForErrno(error), kLockDirectory, directoryShown + Reason(error));
  }
  const std::string lock = beside + kLockFileName;
  if (directory.Lstat(kLockFileName, &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      return Refused(ErrorCode::kFileAlreadyExists, kLockDirectory, lock + ": a symbolic link, not followed");
    }
    if (!S_ISREG(info.st_mode)) {
      return Refused(ErrorCode::kFileAlreadyExists, kLockDirectory, lock + ": not an ordinary file");
    }
    // A lock file gone since the look is another copy's, done: the lock
    // will make its own. The look follows no link put in meanwhile.
    if (directory.Access(kLockFileName, R_OK) != 0 && errno != ENOENT) {
      const int error = errno;
      return Refused(CodeForErrno(error), kLockDirectory,
                     lock + ": the lock cannot be taken (" + std::strerror(error) + ")");
    }
  }
  if (directory.Lstat(kScratchFileName, &info) == 0 && S_ISDIR(info.st_mode)) {
    return Refused(ErrorCode::kFileAlreadyExists, kCreateScratch, beside + kScratchFileName + ": a directory");
  }
  return std::nullopt;
}

}  // namespace quelt
