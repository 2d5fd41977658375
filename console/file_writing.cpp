// The file services' writing: text buffered and written in full, and a file
// closed with the 1Ah mark, padded to whole 128-byte records and flushed to
// the disk.
#include <cerrno>
#include <vector>

#include "console/error_stop.h"
#include "console/file_services.h"
#include "console/open_file.h"

namespace quelt {

using namespace file_services;

// Writes everything, continuing after short writes; on a failure the file is
// closed first, then the error stop follows.
void FileServices::WriteAll(int number, const uint8_t* data, size_t size, ErrorPlace at) {
  OpenFile& file = *files_[number];
  while (size > 0) {
    const ssize_t done = fileSystem_.Write(file.fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : ENOSPC;
      const std::string name = file.shown;
      Discard(number);
      RaiseSystemError(error, at, name);
    }
    data += done;
    size -= static_cast<size_t>(done);
    file.written += static_cast<uint64_t>(done);
  }
}

void FileServices::Flush(int number, ErrorPlace at) {
  std::vector<uint8_t> pending;
  pending.swap(files_[number]->buffer);
  WriteAll(number, pending.data(), pending.size(), at);
  pending.clear();
  files_[number]->buffer.swap(pending);
}

void FileServices::WriteFileText(int number, std::string_view text, ErrorPlace at) {
  OpenFile& file = Lookup(number, at);
  if (!file.writing) RaiseError(ErrorCode::kBadFileMode, at);
  file.buffer.insert(file.buffer.end(), text.begin(), text.end());
  if (file.buffer.size() >= kWriteBufferSize) Flush(number, at);
}

void FileServices::WriteFileLine(int number, std::string_view text, ErrorPlace at) {
  WriteFileText(number, text, at);
  WriteFileText(number, "\r\n", at);
}

void FileServices::CloseFile(int number, ErrorPlace at) {
  CheckNumber(number, at);
  if (!files_[number]) return;
  OpenFile& file = *files_[number];
  if (!file.writing) {
    Discard(number);
    return;
  }
  // The mark, then padding to a whole record; the padding repeats the mark.
  const uint64_t length = file.written + file.buffer.size() + 1;
  const uint64_t padded = (length + kRecordSize - 1) / kRecordSize * kRecordSize;
  file.buffer.insert(file.buffer.end(), static_cast<size_t>(padded - length + 1), kEndOfFileMark);
  Flush(number, at);
  const std::string name = file.shown;
  const int fd = file.fd;
  file.fd = -1;
  files_[number].reset();
  const bool synced = fileSystem_.Fsync(fd) == 0;
  const int syncError = errno;
  if (!synced) {
    fileSystem_.Close(fd);
    RaiseSystemError(syncError, at, name);
  }
  if (fileSystem_.Close(fd) != 0 && errno != EINTR) RaiseSystemError(errno, at, name);
}

}  // namespace quelt
