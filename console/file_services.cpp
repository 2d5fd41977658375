// File and clock services over the file-system seam.
#include "console/file_services.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>

namespace quelt {

namespace {

constexpr uint16_t kFilesModule = 0x0032;
enum Operation : uint16_t {
  kOpenInput = 1,
  kOpenOutput,
  kReadLine,
  kAtEnd,
  kWrite,
  kCloseFile,
  kDeleteFile,
  kRenameFile,
};

constexpr size_t kReadBufferSize = 64 * 1024;
constexpr size_t kWriteBufferSize = 32 * kRecordSize;

ErrorPlace Place(uint16_t operation) { return {kFilesModule, operation}; }

[[noreturn]] void Fail(std::string_view message, uint16_t operation) { RaiseError(message, Place(operation)); }

[[noreturn]] void FailSystem(int error, uint16_t operation, std::string_view name) {
  RaiseSystemError(error, Place(operation), name);
}

// The bytes ReadLine does not simply copy: NUL, LF, CR and the 1Ah mark.
constexpr std::array<bool, 256> kHasRule = [] {
  std::array<bool, 256> table{};
  for (const uint8_t byte : {uint8_t{0}, uint8_t{'\n'}, uint8_t{'\r'}, kEndOfFileMark}) table[byte] = true;
  return table;
}();

bool HasRule(uint8_t byte) { return kHasRule[byte]; }

}  // namespace

struct FileServices::OpenFile {
  int fd = -1;
  bool writing = false;
  std::string name;
  std::vector<uint8_t> buffer;
  size_t position = 0;     // reading: next byte in buffer
  bool endOfData = false;  // reading: no more bytes from the file
  bool markSeen = false;   // reading: a 1Ah ended the data
  uint64_t bufferStart = 0;    // reading: the file offset of buffer[0]
  uint64_t markOffset = 0;     // reading: where the 1Ah that ended the data stands
  int64_t nextLineNumber = 1;  // reading: the line the next byte belongs to
  LinePlace place;             // reading: where the last ReadLine's text stood
  uint64_t limit = std::numeric_limits<uint64_t>::max();  // reading: the most bytes the file may give
  std::string bound;            // reading: the limit as messages show it
  uint64_t written = 0;    // writing: bytes handed to the system
  size_t keep = 0;         // reading: the most bytes kept, 0 once there were more
  std::string kept;        // reading: the bytes read, while keep allows
};

std::string CheckFileName(std::string_view name, ErrorPlace place) {
  if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') name.remove_prefix(2);
  const bool bad = name.empty() || name == "." || name == ".." ||
                   name.find_first_of(std::string_view("/\0", 2)) != std::string_view::npos;
  if (bad) RaiseError(message::kBadFileName, place);
  return std::string(name);
}

FileServices::FileServices(FileSystem& fileSystem, const Clock& clock)
    : fileSystem_(fileSystem), clock_(clock) {}

FileServices::~FileServices() { CloseAll(); }

void FileServices::CheckNumber(int number, uint16_t operation) const {
  if (number < 1 || number > kMaxFileNumber) Fail(message::kBadFileNumber, operation);
}

FileServices::OpenFile& FileServices::Lookup(int number, uint16_t operation) {
  CheckNumber(number, operation);
  if (!files_[number]) Fail(message::kBadFileNumber, operation);
  return *files_[number];
}

void FileServices::OpenInput(int number, std::string_view name) {
  CheckNumber(number, kOpenInput);
  if (files_[number]) Fail(message::kFileAlreadyOpen, kOpenInput);
  const std::string path = CheckFileName(name, Place(kOpenInput));
  const int fd = fileSystem_.Open(path.c_str(), O_RDONLY | O_NONBLOCK, 0);
  if (fd < 0) FailSystem(errno, kOpenInput, path);
  // Only an ordinary file can be read: a directory or FIFO counts as absent.
  struct stat info {};
  const int statError = fileSystem_.Fstat(fd, &info) != 0 ? errno : (S_ISREG(info.st_mode) ? 0 : ENOENT);
  if (statError != 0) {
    fileSystem_.Close(fd);
    FailSystem(statError, kOpenInput, path);
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->name = path;
  file->buffer.reserve(kReadBufferSize);
  files_[number] = std::move(file);
}

void FileServices::OpenInputOn(int number, int fd, std::string_view name, size_t keep) {
  // The descriptor is the services' from here on, also when refused.
  if (number < 1 || number > kMaxFileNumber || files_[number]) {
    fileSystem_.Close(fd);
    CheckNumber(number, kOpenInput);
    Fail(message::kFileAlreadyOpen, kOpenInput);
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->name = name;
  file->keep = keep;
  file->buffer.reserve(kReadBufferSize);
  files_[number] = std::move(file);
}

std::optional<std::string_view> FileServices::KeptBytes(int number) {
  const OpenFile& file = Lookup(number, kReadLine);
  if (file.writing || file.keep == 0) return std::nullopt;
  return file.kept;
}

void FileServices::OpenOutput(int number, std::string_view name) {
  CheckNumber(number, kOpenOutput);
  if (files_[number]) Fail(message::kFileAlreadyOpen, kOpenOutput);
  const std::string path = CheckFileName(name, Place(kOpenOutput));
  for (const auto& open : files_) {
    if (open && open->name == path) Fail(message::kFileAlreadyOpen, kOpenOutput);
  }
  if (fileSystem_.Unlink(path.c_str()) != 0 && errno != ENOENT) FailSystem(errno, kOpenOutput, path);
  const int fd = fileSystem_.Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0666);
  // No room in the directory for the name is "Too many files"; a disk that
  // fills while the file is written is "Disk full".
  if (fd < 0 && errno == ENOSPC) RaiseError(message::kTooManyFiles, Place(kOpenOutput), path + ": " + std::strerror(ENOSPC));
  if (fd < 0) FailSystem(errno, kOpenOutput, path);
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->writing = true;
  file->name = path;
  file->buffer.reserve(kWriteBufferSize);
  files_[number] = std::move(file);
}

void FileServices::LimitInput(int number, uint64_t mostBytes, std::string_view bound) {
  OpenFile& file = Lookup(number, kOpenInput);
  if (file.writing) Fail(message::kBadFileMode, kOpenInput);
  struct stat info {};
  if (fileSystem_.Fstat(file.fd, &info) != 0) FailSystem(errno, kOpenInput, file.name);
  if (static_cast<uint64_t>(info.st_size) > mostBytes) {
    RaiseError(message::kInputPastEnd, Place(kOpenInput),
               file.name + ": " + std::to_string(info.st_size) + " bytes, larger than " + std::string(bound) +
                   "; not read");
  }
  file.limit = mostBytes;
  file.bound = bound;
}

// Refills the read buffer; false at the end of the data. A read that would
// block (a pseudo-file with nothing to give yet) is tried again when poll()
// says data may have come, never sooner than 20 ms after the last try and
// for 3 s in all; then the file is not ready.
bool FileServices::Fill(OpenFile& file, uint16_t operation) {
  using Clock = std::chrono::steady_clock;
  constexpr auto kRetryPause = std::chrono::milliseconds(20);
  constexpr auto kPatience = std::chrono::seconds(3);
  if (file.endOfData) return false;
  // Never more than one byte past the limit, which the reading never
  // passes: that byte already tells.
  const uint64_t room = file.limit - file.bufferStart;
  const size_t wanted = room >= kReadBufferSize ? kReadBufferSize : static_cast<size_t>(room) + 1;
  file.buffer.resize(wanted);
  file.position = 0;
  std::optional<Clock::time_point> waitingSince;
  for (;;) {
    const ssize_t got = fileSystem_.Read(file.fd, file.buffer.data(), wanted);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      const Clock::time_point tried = Clock::now();
      if (!waitingSince) waitingSince = tried;
      if (tried - *waitingSince >= kPatience) FailSystem(EAGAIN, operation, file.name);
      pollfd ready{file.fd, POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(kRetryPause.count()));
      // A descriptor may poll ready and still not give data.
      const auto early = kRetryPause - (Clock::now() - tried);
      if (early > Clock::duration::zero()) std::this_thread::sleep_for(early);
      continue;
    }
    if (got < 0) FailSystem(errno, operation, file.name);
    if (file.bufferStart + static_cast<uint64_t>(got) > file.limit) {
      RaiseError(message::kInputPastEnd, Place(operation),
                 file.name + ": grew past " + file.bound + " while it was read; not read to its end");
    }
    file.buffer.resize(static_cast<size_t>(got));
    if (file.keep > 0 && file.kept.size() + file.buffer.size() <= file.keep) {
      file.kept.append(file.buffer.begin(), file.buffer.end());
    } else if (file.keep > 0) {
      file.keep = 0;
      std::string().swap(file.kept);
    }
    if (got == 0) file.endOfData = true;
    return got > 0;
  }
}

// The next byte of the data, or -1 when none is left (a 1Ah ends the data).
int FileServices::PeekByte(OpenFile& file, uint16_t operation) {
  if (file.markSeen) return -1;
  if (file.position >= file.buffer.size()) {
    file.bufferStart += file.buffer.size();
    if (!Fill(file, operation)) return -1;
  }
  const uint8_t byte = file.buffer[file.position];
  if (byte == kEndOfFileMark) {
    file.markSeen = true;
    file.markOffset = file.bufferStart + file.position;
    return -1;
  }
  return byte;
}

bool FileServices::AtEnd(int number) {
  OpenFile& file = Lookup(number, kAtEnd);
  if (file.writing) Fail(message::kBadFileMode, kAtEnd);
  return PeekByte(file, kAtEnd) < 0;
}

// Bytes up to a line end: CR LF, CR alone or LF alone, which is dropped.
// NULs are dropped. At most 255 characters a call; the rest of the line
// comes with the next.
std::string FileServices::ReadLine(int number) {
  OpenFile& file = Lookup(number, kReadLine);
  if (file.writing || PeekByte(file, kReadLine) < 0) Fail(message::kInputPastEnd, kReadLine);
  file.place = {file.nextLineNumber, false};
  std::string line;
  for (int byte; (byte = PeekByte(file, kReadLine)) >= 0;) {
    if (line.size() == kMaxLineLength) {
      file.place.cut = true;
      return line;
    }
    // The bytes up to the next one that has a rule of its own go in at once.
    const auto next = file.buffer.begin() + static_cast<ptrdiff_t>(file.position);
    const auto limit = next + static_cast<ptrdiff_t>(std::min(file.buffer.size() - file.position,
                                                             kMaxLineLength - line.size()));
    const auto special = std::find_if(next, limit, HasRule);
    if (special != next) {
      line.append(reinterpret_cast<const char*>(&*next), static_cast<size_t>(special - next));
      file.position += static_cast<size_t>(special - next);
      continue;
    }
    if (byte == 0) {
      // NULs are dropped; a run of them goes in one step.
      const auto end = file.buffer.end();
      file.position += static_cast<size_t>(std::find_if(next, end, [](uint8_t b) { return b != 0; }) - next);
      continue;
    }
    ++file.position;
    if (byte == '\r' && PeekByte(file, kReadLine) == '\n') ++file.position;
    ++file.nextLineNumber;
    return line;
  }
  return line;
}

std::optional<uint64_t> FileServices::MarkOffset(int number) {
  const OpenFile& file = Lookup(number, kAtEnd);
  if (!file.markSeen) return std::nullopt;
  return file.markOffset;
}

int FileServices::Descriptor(int number) { return Lookup(number, kAtEnd).fd; }

LinePlace FileServices::LastLinePlace(int number) {
  const OpenFile& file = Lookup(number, kReadLine);
  return file.place;
}

// Writes everything, continuing after short writes; on a failure the file is
// closed first, then the error stop follows.
void FileServices::WriteAll(int number, const uint8_t* data, size_t size, uint16_t operation) {
  OpenFile& file = *files_[number];
  while (size > 0) {
    const ssize_t done = fileSystem_.Write(file.fd, data, size);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : ENOSPC;
      const std::string name = file.name;
      Discard(number);
      FailSystem(error, operation, name);
    }
    data += done;
    size -= static_cast<size_t>(done);
    file.written += static_cast<uint64_t>(done);
  }
}

void FileServices::Flush(int number, uint16_t operation) {
  std::vector<uint8_t> pending;
  pending.swap(files_[number]->buffer);
  WriteAll(number, pending.data(), pending.size(), operation);
  pending.clear();
  files_[number]->buffer.swap(pending);
}

void FileServices::WriteFileText(int number, std::string_view text) {
  OpenFile& file = Lookup(number, kWrite);
  if (!file.writing) Fail(message::kBadFileMode, kWrite);
  file.buffer.insert(file.buffer.end(), text.begin(), text.end());
  if (file.buffer.size() >= kWriteBufferSize) Flush(number, kWrite);
}

void FileServices::WriteFileLine(int number, std::string_view text) {
  WriteFileText(number, text);
  WriteFileText(number, "\r\n");
}

void FileServices::CloseFile(int number) {
  CheckNumber(number, kCloseFile);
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
  Flush(number, kCloseFile);
  const std::string name = file.name;
  const int fd = file.fd;
  file.fd = -1;
  files_[number].reset();
  const bool synced = fileSystem_.Fsync(fd) == 0;
  const int syncError = errno;
  if (!synced) {
    fileSystem_.Close(fd);
    FailSystem(syncError, kCloseFile, name);
  }
  if (fileSystem_.Close(fd) != 0 && errno != EINTR) FailSystem(errno, kCloseFile, name);
}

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
      Discard(number);
    }
  }
}

void FileServices::DeleteFile(std::string_view name) {
  const std::string path = CheckFileName(name, Place(kDeleteFile));
  for (const auto& open : files_) {
    if (open && open->name == path) Fail(message::kFileAlreadyOpen, kDeleteFile);
  }
  struct stat info {};
  if (fileSystem_.Lstat(path.c_str(), &info) != 0) FailSystem(errno, kDeleteFile, path);
  // A read-only file is left where it is, unreported, as the PC refuses it.
  if ((info.st_mode & 0222) == 0) return;
  if (fileSystem_.Unlink(path.c_str()) != 0 && errno != EACCES && errno != EPERM) {
    FailSystem(errno, kDeleteFile, path);
  }
}

// Renames without ever replacing a file of the new name.
void FileServices::RenameFile(std::string_view from, std::string_view to) {
  const std::string oldPath = CheckFileName(from, Place(kRenameFile));
  const std::string newPath = CheckFileName(to, Place(kRenameFile));
  struct stat info {};
  if (fileSystem_.Lstat(oldPath.c_str(), &info) != 0) FailSystem(errno, kRenameFile, oldPath);
  if (fileSystem_.Rename(oldPath.c_str(), newPath.c_str(), RENAME_NOREPLACE) == 0) return;
  if (errno != EINVAL && errno != ENOSYS) FailSystem(errno, kRenameFile, newPath);
  // File systems without the no-replace rename: a hard link never replaces.
  if (fileSystem_.Link(oldPath.c_str(), newPath.c_str()) != 0) FailSystem(errno, kRenameFile, newPath);
  if (fileSystem_.Unlink(oldPath.c_str()) != 0) FailSystem(errno, kRenameFile, oldPath);
}

std::string FileServices::TodayDate() const {
  const Date today = clock_.Today();
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", today.month % 100, today.day % 100, today.year % 10000);
  return text;
}

}  // namespace quelt
