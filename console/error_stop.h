// The error stop: a failure of a console, file or conversion operation ends
// the run at once. It unwinds to the program's entry as an exception, which
// closes the files, shows the message and ends with exit status 1.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quelt {

// Messages of the error stop.
namespace message {
constexpr std::string_view kIllegalFunctionCall = "Illegal function call";
constexpr std::string_view kOverflow = "Overflow";
constexpr std::string_view kFileNotFound = "File not found";
constexpr std::string_view kFileAlreadyOpen = "File already open";
constexpr std::string_view kFileAlreadyExists = "File already exists";
constexpr std::string_view kTooManyFiles = "Too many files";
constexpr std::string_view kInputPastEnd = "Input past end";
constexpr std::string_view kBadFileMode = "Bad file mode";
constexpr std::string_view kBadFileNumber = "Bad file number";
constexpr std::string_view kBadFileName = "Bad file name";
constexpr std::string_view kDiskFull = "Disk full";
constexpr std::string_view kDiskWriteProtect = "Disk Write Protect";
constexpr std::string_view kDiskNotReady = "Disk not Ready";
constexpr std::string_view kDiskMediaError = "Disk Media Error";
constexpr std::string_view kAccessDenied = "Access denied";
}  // namespace message

// Identifies the failing operation; shown as XXXX:XXXX. The first half names
// the module, the second the operation within it.
struct ErrorPlace {
  uint16_t module = 0;
  uint16_t operation = 0;
  bool operator==(const ErrorPlace&) const = default;
};

struct ErrorStop {
  std::string message;
  ErrorPlace place;
  std::string detail;  // the file and the system's own reason, where there is one

  // "<message> at address XXXX:XXXX"
  std::string Line() const;
};

[[noreturn]] void RaiseError(std::string_view message, ErrorPlace place, std::string detail = {});

// The message for a failed system call's errno.
std::string_view MessageForErrno(int error);

// Raises the message for errno `error`, naming the file and the system's reason.
[[noreturn]] void RaiseSystemError(int error, ErrorPlace place, std::string_view file);

}  // namespace quelt
