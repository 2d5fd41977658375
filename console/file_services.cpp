// The numbered-file table of the file services: files opened for reading or
// writing under their numbers, looked up, and all closed at the end.
#include "console/file_services.h"

#include <fcntl.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "console/error_stop.h"
#include "console/open_file.h"

namespace quelt {

using namespace file_services;

// Gives the name without its drive: "C:REPORT.TXT" becomes "REPORT.TXT", while "C:" alone leaves
// nothing and is refused. A slash is refused too, which keeps the file in the current directory.
std::string CheckFileName(std::string_view name, ErrorPlace place) {
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') name.remove_prefix(2);
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos;
  if (bad) RaiseError(ErrorCode::kBadFileName, place);
  return std::string(name);
}

FileServices::FileServices(FileSystem& fileSystem, const Clock& clock)
    : fileSystem_(fileSystem), clock_(clock) {}

FileServices::~FileServices() { CloseAll(); }

// Numbers run from 1 to kMaxFileNumber; the table has one slot more, so a number indexes it
// directly and slot 0 stays empty.
void FileServices::CheckNumber(int number, ErrorPlace at) const {
  if (number < 1 || number > kMaxFileNumber) RaiseError(ErrorCode::kBadFileNumber, at);
}

// The reference holds only until the slot is reset, which Discard and CloseFile do.
FileServices::OpenFile& FileServices::Lookup(int number, ErrorPlace at) {
  CheckNumber(number, at);
  if (!files_[number]) RaiseError(ErrorCode::kBadFileNumber, at);
  return *files_[number];
}

// The slot must be free, as both callers check first. From here on the table owns the descriptor.
FileServices::OpenFile& FileServices::Adopt(int number, int fd, std::string_view name, std::string_view shown,
                                            bool writing) {
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->writing = writing;
  file->name = name;
  file->shown = shown;
  file->buffer.reserve(writing ? kWriteBufferSize : kReadBufferSize);
  files_[number] = std::move(file);
  return *files_[number];
}

void FileServices::OpenInputOn(int number, int fd, std::string_view name) {
  // The descriptor is the services' from here on, also when refused.
  if (number < 1 || number > kMaxFileNumber || files_[number]) {
    // Closed before raising, because one of the next two calls always throws: CheckNumber for a
    // number out of range, otherwise RaiseError for a slot in use.
    fileSystem_.Close(fd);
    CheckNumber(number, Place(kOpenInput));
    RaiseError(ErrorCode::kFileAlreadyOpen, Place(kOpenInput));
  }
  Adopt(number, fd, name, name, false);
}

void FileServices::OpenOutput(int number, std::string_view name, ErrorPlace at, std::string_view shown) {
  CheckNumber(number, at);
  if (files_[number]) RaiseError(ErrorCode::kFileAlreadyOpen, at);
  const std::string path = CheckFileName(name, at);
  // Refuses a name that is open under another number, since the unlink below would take the
  // directory entry away from that file.
  for (const auto& open : files_) {
    if (open && open->name == path) RaiseError(ErrorCode::kFileAlreadyOpen, at);
  }
  const std::string asShown = shown.empty() ? path : std::string(shown);
  // ENOENT only means there was no old file to remove.
  if (fileSystem_.Unlink(path.c_str()) != 0 && errno != ENOENT) RaiseSystemError(errno, at, asShown);
  // With O_EXCL the open fails if something has taken the name since the unlink, rather than
  // writing into it.
  const int fd = fileSystem_.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  // No room in the directory for the name is "Too many files"; a disk that
  // fills while the file is written is "Disk full".
  if (fd < 0 && errno == ENOSPC) RaiseError(ErrorCode::kTooManyFiles, at, asShown + ": " + std::strerror(ENOSPC));
  if (fd < 0) RaiseSystemError(errno, at, asShown);
  Adopt(number, fd, path, asShown, true);
}

int FileServices::Descriptor(int number) { return Lookup(number, Place(kAtEnd)).fd; }

// Drops the file without writing out its buffer. A number out of range or not open is ignored, so
// cleanup code can call it freely.
void FileServices::Discard(int number) noexcept {
  if (number < 1 || number > kMaxFileNumber || !files_[number]) return;
  if (files_[number]->fd >= 0) fileSystem_.Close(files_[number]->fd);
  files_[number].reset();
}

void FileServices::CloseAll() noexcept {
  for (int number = 1; number <= kMaxFileNumber; ++number) {
    if (!files_[number]) continue;
    try {
      CloseFile(number);
    } catch (...) {
      // CloseFile may throw with the slot already emptied, and then this does nothing; otherwise
      // it releases the slot so the loop can go on.
      Discard(number);
    }
  }
}

}  // namespace quelt
