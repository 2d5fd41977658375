// The error stop's messages, the errno mapping and the message line.
#include "console/error_stop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quelt {

namespace {

struct ErrnoCode {
  int error;
  ErrorCode code;
};

// System errors as the codes of the error stop. Permission errors have no
// message of their own on the PC, so they get one of ours.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, ErrorCode::kFileNotFound},     {ENOTDIR, ErrorCode::kFileNotFound},
    {EEXIST, ErrorCode::kFileAlreadyExists}, {ENOTEMPTY, ErrorCode::kFileAlreadyExists},
    {ENOSPC, ErrorCode::kDiskFull},          {EDQUOT, ErrorCode::kDiskFull},
    {EFBIG, ErrorCode::kDiskFull},           {EMFILE, ErrorCode::kTooManyFiles},
    {ENFILE, ErrorCode::kTooManyFiles},      {EMLINK, ErrorCode::kTooManyFiles},
    {EROFS, ErrorCode::kDiskWriteProtect},   {ENXIO, ErrorCode::kDiskNotReady},
    {ENODEV, ErrorCode::kDiskNotReady},      {ENOMEDIUM, ErrorCode::kDiskNotReady},
    {ESTALE, ErrorCode::kDiskNotReady},      {EAGAIN, ErrorCode::kDiskNotReady},
    {EIO, ErrorCode::kDiskMediaError},       {EACCES, ErrorCode::kAccessDenied},
    {EPERM, ErrorCode::kAccessDenied},       {EISDIR, ErrorCode::kBadFileName},
    {ENAMETOOLONG, ErrorCode::kBadFileName}, {ELOOP, ErrorCode::kBadFileName},
    {EINVAL, ErrorCode::kBadFileName},
};

}  // namespace

// The views refer to string literals, so they stay valid for the whole run.
std::string_view ErrorMessage(ErrorCode code) {
  switch (code) {
    case ErrorCode::kIllegalFunctionCall: return "Illegal function call";
    case ErrorCode::kOverflow: return "Overflow";
    case ErrorCode::kFileNotFound: return "File not found";
    case ErrorCode::kFileAlreadyOpen: return "File already open";
    case ErrorCode::kFileAlreadyExists: return "File already exists";
    case ErrorCode::kTooManyFiles: return "Too many files";
    case ErrorCode::kInputPastEnd: return "Input past end";
    case ErrorCode::kBadFileMode: return "Bad file mode";
    case ErrorCode::kBadFileNumber: return "Bad file number";
    case ErrorCode::kBadFileName: return "Bad file name";
    case ErrorCode::kDiskFull: return "Disk full";
    case ErrorCode::kDiskWriteProtect: return "Disk Write Protect";
    case ErrorCode::kDiskNotReady: return "Disk not Ready";
    case ErrorCode::kDiskMediaError: return "Disk Media Error";
    case ErrorCode::kAccessDenied: return "Access denied";
  }
  // Reached only by a value that is none of the enumerators, since each of those returns above.
  return "Illegal function call";
}

std::string ErrorStop::Address() const {
  // Two 16-bit halves print as at most four hex digits each, so with the colon and the closing NUL
  // ten characters are enough. Module 0x32, operation 3 gives "0032:0003".
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", place.module, place.operation);
  return address;
}

// The detail is left out here; whoever shows the line has to show that separately.
std::string ErrorStop::Line() const { return message() + " at address " + Address(); }

// Thrown by value, so a handler has to catch ErrorStop itself: it derives from no standard
// exception class.
void RaiseError(ErrorCode code, ErrorPlace place, std::string detail) {
  throw ErrorStop{code, place, std::move(detail)};
}

// Searches the table in order, so the first row for an errno decides. One without a row, such as
// EPIPE, counts as a disk media error.
ErrorCode CodeForErrno(int error) {
  for (const auto& entry : kErrnoCodes) {
    if (entry.error == error) return entry.code;
  }
  return ErrorCode::kDiskMediaError;
}

void RaiseSystemError(int error, ErrorPlace place, std::string_view file) {
  // The text belongs to the C library and a later strerror call may overwrite it, so it is copied
  // into detail before anything else runs.
  const std::string_view reason = std::strerror(error);
  std::string detail;
  // The 2 is for the ": " between file and reason, so the appends below need no second allocation.
  detail.reserve(file.size() + 2 + reason.size());
  detail.append(file).append(": ").append(reason);
  RaiseError(CodeForErrno(error), place, std::move(detail));
}

}  // namespace quelt
