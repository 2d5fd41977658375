// The error stop's messages, the errno mapping and the message line.
#include "console/error_stop.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quelt {

namespace {

struct ErrnoMessage {
  int error;
  std::string_view message;
};

// System errors as the messages of the error stop. Permission errors have no
// message of their own on the PC, so they get one of ours.
constexpr ErrnoMessage kErrnoMessages[] = {
    {ENOENT, message::kFileNotFound},     {ENOTDIR, message::kFileNotFound},
    {EEXIST, message::kFileAlreadyExists}, {ENOTEMPTY, message::kFileAlreadyExists},
    {ENOSPC, message::kDiskFull},          {EDQUOT, message::kDiskFull},
    {EFBIG, message::kDiskFull},           {EMFILE, message::kTooManyFiles},
    {ENFILE, message::kTooManyFiles},      {EMLINK, message::kTooManyFiles},
    {EROFS, message::kDiskWriteProtect},   {ENXIO, message::kDiskNotReady},
    {ENODEV, message::kDiskNotReady},      {ENOMEDIUM, message::kDiskNotReady},
    {ESTALE, message::kDiskNotReady},      {EAGAIN, message::kDiskNotReady},
    {EIO, message::kDiskMediaError},       {EACCES, message::kAccessDenied},
    {EPERM, message::kAccessDenied},       {EISDIR, message::kBadFileName},
    {ENAMETOOLONG, message::kBadFileName}, {ELOOP, message::kBadFileName},
    {EINVAL, message::kBadFileName},
};

}  // namespace

std::string ErrorStop::Line() const {
  char address[16];
  std::snprintf(address, sizeof address, "%04X:%04X", place.module, place.operation);
  return message + " at address " + address;
}

void RaiseError(std::string_view message, ErrorPlace place, std::string detail) {
  throw ErrorStop{std::string(message), place, std::move(detail)};
}

std::string_view MessageForErrno(int error) {
  for (const auto& entry : kErrnoMessages) {
    if (entry.error == error) return entry.message;
  }
  return message::kDiskMediaError;
}

void RaiseSystemError(int error, ErrorPlace place, std::string_view file) {
  const std::string_view reason = std::strerror(error);
  std::string detail;
  detail.reserve(file.size() + 2 + reason.size());
  detail.append(file).append(": ").append(reason);
  RaiseError(MessageForErrno(error), place, std::move(detail));
}

}  // namespace quelt
