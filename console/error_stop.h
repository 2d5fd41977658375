// The error stop: a failure of a console, file or conversion operation ends
// the run at once. It unwinds to the program's entry as an exception, which
// closes the files, shows the message and ends with exit status 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelt {

// What went wrong, each with the message the error stop shows for it.
enum class ErrorCode : uint8_t {
  kIllegalFunctionCall,
  kOverflow,
  kFileNotFound,
  kFileAlreadyOpen,
  kFileAlreadyExists,
  kTooManyFiles,
  kInputPastEnd,
  kBadFileMode,
  kBadFileNumber,
  kBadFileName,
  kDiskFull,
  kDiskWriteProtect,
  kDiskNotReady,
  kDiskMediaError,
  kAccessDenied,
};

// "Overflow", "File not found", ...
std::string_view ErrorMessage(ErrorCode code);

// Identifies the failing operation; shown as XXXX:XXXX. The first half names
// the module, the second the operation within it.
struct ErrorPlace {
  uint16_t module = 0;
  uint16_t operation = 0;
  bool operator==(const ErrorPlace&) const = default;
};

struct ErrorStop {
  ErrorCode code = ErrorCode::kIllegalFunctionCall;
  ErrorPlace place;
  std::string detail;  // the file and the system's own reason, where there is one

  std::string message() const { return std::string(ErrorMessage(code)); }

  // The place as the message shows it: "XXXX:XXXX", in hexadecimal.
  std::string Address() const;

  // "<message> at address XXXX:XXXX"
  std::string Line() const;
};

[[noreturn]] void RaiseError(ErrorCode code, ErrorPlace place, std::string detail = {});

// What a failed system call's errno means to the error stop.
ErrorCode CodeForErrno(int error);

// Raises the message for errno `error`, naming the file and the system's reason.
[[noreturn]] void RaiseSystemError(int error, ErrorPlace place, std::string_view file);

}  // namespace quelt
