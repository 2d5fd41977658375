// What the start-up file's reader, writer and replace share: the file
// names, the file number, a file's identity, and the error places of their
// steps, shown as 0012:XXXX by the error stop.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "console/error_stop.h"
#include "platform/ending_signals.h"
#include "shared/run_state.h"

namespace quelt {

constexpr const char* kStartupFileName = "KORVANE.INI";
constexpr const char* kScratchFileName = "KORVANE.XNI";
// Held locked by the one copy of the program that is writing.
constexpr const char* kLockFileName = "KORVANE.LCK";
constexpr int kStartupFileNumber = 1;
// The writer's first line is this, a blank and the date; the reader
// ignores a line that starts with it.
constexpr std::string_view kHeaderLineStart = "KORVANE Start-up file created/revised";

constexpr uint16_t kStartupFileModule = 0x0012;
enum StartupFileStep : uint16_t {
  kOpenForReading = 1,
  kReadLine,
  kConvertField,
  kCloseAfterReading,
  kCreateScratch,
  kWriteScratch,
  kCloseScratch,
  kCheckOldFile,
  kOldFileReadOnly,
  kCopyPermissions,
  kSwapFiles,
  kPlaceNewFile,
  kRemoveScratchName,
  kSyncDirectory,
  kRemoveOldCopy,
  kFollowLink,
  kLockDirectory,
  kOpenOldFile,
  kCopyOwner,
  kCopyAttributes,
  kCheckScratchName,
  kCheckStartupName,
  kSwapBack,
  kChangedSinceRead,
};

inline FileIdentity IdentityOf(const struct stat& info) {
  return {static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino), static_cast<int64_t>(info.st_size),
          static_cast<int64_t>(info.st_mtim.tv_sec), static_cast<int64_t>(info.st_mtim.tv_nsec),
          static_cast<int64_t>(info.st_ctim.tv_sec), static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

// The same file: device and inode alike.
inline bool SameFile(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// What kind of file a mode is, for messages: "a directory", "a FIFO".
inline std::string KindOf(mode_t mode) {
  if (S_ISREG(mode)) return "an ordinary file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  return "a device";
}

// Holds the signals that end a run from outside (SIGHUP, SIGINT, SIGQUIT,
// SIGTERM, and SIGALRM, SIGUSR1 and the others that end a process by
// default) where their ending would leave a state no one was told of;
// `previous` gets the mask to give back.
inline void HoldEndingSignals(sigset_t* previous = nullptr) {
  sigset_t ending;
  sigemptyset(&ending);
  ending_signals::AddOutside(&ending);
  ::sigprocmask(SIG_BLOCK, &ending, previous);
}

// The signals that end a run held for the object's life, then the mask as
// it was before.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() { HoldEndingSignals(&previous_); }
  ~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &previous_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t previous_;
};

constexpr ErrorPlace StartupFilePlace(StartupFileStep step) { return {kStartupFileModule, step}; }

// A failed system call at this step on this file: "FILE: reason", or with
// a part, "FILE (PART): reason".
[[noreturn]] inline void FailStep(int error, StartupFileStep step, std::string_view file,
                                  std::string_view part = {}) {
  if (part.empty()) RaiseSystemError(error, StartupFilePlace(step), file);
  RaiseSystemError(error, StartupFilePlace(step), std::string(file) + " (" + std::string(part) + ")");
}

// Another object than the one expected stands under a name.
[[noreturn]] inline void FoundInstead(StartupFileStep step, const std::string& what) {
  RaiseError(ErrorCode::kFileAlreadyExists, StartupFilePlace(step), what);
}

}  // namespace quelt
