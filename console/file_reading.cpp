// The file services' reading: lines by the line rules, from a buffer refilled
// as it runs out, up to the 1Ah mark or a size bound.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "console/error_stop.h"
#include "console/file_services.h"
#include "console/open_file.h"

namespace quelt {

using namespace file_services;

namespace {

// The bytes ReadLine does not simply copy: NUL, LF, CR and the 1Ah mark.
constexpr std::array<bool, 256> kHasRule = [] {
  std::array<bool, 256> table{};
  for (const uint8_t byte : {uint8_t{0}, uint8_t{'\n'}, uint8_t{'\r'}, kEndOfFileMark}) table[byte] = true;
  return table;
}();

bool HasRule(uint8_t byte) { return kHasRule[byte]; }

}  // namespace

const ByteHasher& FileServices::ReadHash(int number) {
  const OpenFile& file = Lookup(number, Place(kReadLine));
  if (file.writing) RaiseError(ErrorCode::kBadFileMode, Place(kReadLine));
  return file.hash;
}

void FileServices::LimitInput(int number, uint64_t mostBytes, std::string_view bound, ErrorPlace at) {
  OpenFile& file = Lookup(number, at);
  if (file.writing) RaiseError(ErrorCode::kBadFileMode, at);
  struct stat info {};
  if (fileSystem_.Fstat(file.fd, &info) != 0) RaiseSystemError(errno, at, file.shown);
  if (static_cast<uint64_t>(info.st_size) > mostBytes) {
    RaiseError(ErrorCode::kInputPastEnd, at,
               file.shown + ": " + std::to_string(info.st_size) + " bytes, larger than " + std::string(bound) +
                   "; not read");
  }
  file.limit = mostBytes;
  file.bound = bound;
}

// Refills the read buffer; false at the end of the data. A read that would
// block (a pseudo-file with nothing to give yet) is tried again when poll()
// says data may have come, never sooner than 20 ms after the last try and
// for 3 s in all; then the file is not ready.
bool FileServices::Fill(OpenFile& file, ErrorPlace at) {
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
      if (tried - *waitingSince >= kPatience) RaiseSystemError(EAGAIN, at, file.shown);
      pollfd ready{file.fd, POLLIN, 0};
      ::poll(&ready, 1, static_cast<int>(kRetryPause.count()));
      // A descriptor may poll ready and still not give data.
      const auto early = kRetryPause - (Clock::now() - tried);
      if (early > Clock::duration::zero()) std::this_thread::sleep_for(early);
      continue;
    }
    if (got < 0) RaiseSystemError(errno, at, file.shown);
    if (file.bufferStart + static_cast<uint64_t>(got) > file.limit) {
      RaiseError(ErrorCode::kInputPastEnd, at,
                 file.shown + ": grew past " + file.bound + " while it was read; not read to its end");
    }
    file.buffer.resize(static_cast<size_t>(got));
    file.hash.Add(file.buffer.data(), file.buffer.size());
    if (got == 0) file.endOfData = true;
    return got > 0;
  }
}

// The next byte of the data, or -1 when none is left (a 1Ah ends the data).
int FileServices::PeekByte(OpenFile& file, ErrorPlace at) {
  if (file.markSeen) return -1;
  if (file.position >= file.buffer.size()) {
    file.bufferStart += file.buffer.size();
    if (!Fill(file, at)) return -1;
  }
  const uint8_t byte = file.buffer[file.position];
  if (byte == kEndOfFileMark) {
    file.markSeen = true;
    file.markOffset = file.bufferStart + file.position;
    return -1;
  }
  return byte;
}

bool FileServices::AtEnd(int number, ErrorPlace at) {
  OpenFile& file = Lookup(number, at);
  if (file.writing) RaiseError(ErrorCode::kBadFileMode, at);
  return PeekByte(file, at) < 0;
}

// Bytes up to a line end: CR LF, CR alone or LF alone, which is dropped.
// NULs are dropped. At most 255 characters a call; the rest of the line
// comes with the next.
std::string FileServices::ReadLine(int number, ErrorPlace at) {
  OpenFile& file = Lookup(number, at);
  if (file.writing || PeekByte(file, at) < 0) RaiseError(ErrorCode::kInputPastEnd, at);
  file.place = {file.nextLineNumber, false};
  std::string line;
  for (int byte; (byte = PeekByte(file, at)) >= 0;) {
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
    if (byte == '\r' && PeekByte(file, at) == '\n') ++file.position;
    ++file.nextLineNumber;
    return line;
  }
  return line;
}

std::optional<uint64_t> FileServices::MarkOffset(int number) {
  const OpenFile& file = Lookup(number, Place(kAtEnd));
  if (!file.markSeen) return std::nullopt;
  return file.markOffset;
}

LinePlace FileServices::LastLinePlace(int number) {
  const OpenFile& file = Lookup(number, Place(kReadLine));
  return file.place;
}

}  // namespace quelt
