// File and clock services: numbered text files in the current directory,
// moved in whole 128-byte records, with the 1Ah end-of-file mark; delete,
// rename and today's date. Every failure ends the run through the error stop.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "console/error_stop.h"
#include "platform/file_system.h"
#include "platform/machine.h"

namespace quelt {

constexpr int kMaxFileNumber = 127;
constexpr size_t kRecordSize = 128;
constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr size_t kMaxLineLength = 255;

class FileServices {
 public:
  FileServices(FileSystem& fileSystem, const Machine& machine);
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  void OpenInput(int number, std::string_view name);
  // Removes a file of that name (a symbolic link is removed, never followed)
  // and creates it afresh, exclusively.
  void OpenOutput(int number, std::string_view name);
  std::string ReadLine(int number);
  // AtEnd and ReadLine in one call: false at the end of the data, else the
  // line ReadLine gives. The view is valid until the next call on the file.
  bool NextLine(int number, std::string_view& line);
  // Lets a reader that knows its lines' form take them straight from the
  // read buffer: take(data, size, at) gets the buffer and the position, and
  // moves `at` past each whole plain line it has read (see PlainLine), so a
  // take that raises leaves the file after the last line it passed. Not
  // called when ReadLine must take the next line (a refill, an LF just read,
  // the 1Ah mark); NextLine then takes it.
  template <typename Take>
  void TakePlainLines(int number, Take&& take);
  // The length of the plain line at `next`, with its CR and LF, or 0 when it
  // needs ReadLine's care: a plain line has no NUL, LF or 1Ah and ends in a
  // CR within 255 bytes, with a byte after the CR among the `available`
  // ones. `text` gets the line without its ending.
  static size_t PlainLine(const uint8_t* next, size_t available, std::string_view& text);
  bool AtEnd(int number);
  void WriteFileText(int number, std::string_view text);
  void WriteFileLine(int number, std::string_view text);
  // A writing file gets its 1Ah mark, is padded to whole records, flushed to
  // the disk and closed. A number not open: nothing.
  void CloseFile(int number);
  // Closes every open file, as the error stop does; never raises.
  void CloseAll() noexcept;
  void DeleteFile(std::string_view name);
  void RenameFile(std::string_view from, std::string_view to);
  // "MM-DD-YYYY"
  std::string TodayDate() const;

  FileSystem& fileSystem() { return fileSystem_; }

 private:
  struct OpenFile;
  // The read buffer of a file whose next line may be plain, and its
  // position; nullptr when ReadLine must take the next line.
  size_t* PlainWindow(int number, const uint8_t*& data, size_t& size);
  static size_t PlainRun(const uint8_t* start, size_t limit);
  OpenFile& Lookup(int number, uint16_t operation);
  void CheckNumber(int number, uint16_t operation) const;
  bool Fill(OpenFile& file, uint16_t operation);
  int PeekByte(OpenFile& file, uint16_t operation);
  void Flush(int number, uint16_t operation);
  void WriteAll(int number, const uint8_t* data, size_t size, uint16_t operation);
  void Discard(int number) noexcept;

  FileSystem& fileSystem_;
  const Machine& machine_;
  std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> files_;
};

// How many of the first `limit` bytes at `start` are ordinary text, that is
// anything but NUL, LF, CR and the 1Ah mark. Eight bytes a step: a word with
// no byte below 20h has none of them.
inline size_t FileServices::PlainRun(const uint8_t* start, size_t limit) {
  constexpr uint32_t kSpecial = 1u << 0 | 1u << '\n' | 1u << '\r' | 1u << kEndOfFileMark;
  const auto special = [](uint8_t byte) { return byte < 32 && ((kSpecial >> byte) & 1) != 0; };
  size_t run = 0;
  if constexpr (std::endian::native == std::endian::little) {
    constexpr uint64_t kOnes = 0x0101010101010101;
    while (run + 8 <= limit) {
      uint64_t word;
      std::memcpy(&word, start + run, 8);
      // The lowest byte flagged is the first below 20h (a borrow only ever
      // flags bytes above it).
      const uint64_t low = (word - 0x20 * kOnes) & ~word & 0x80 * kOnes;
      if (low == 0) {
        run += 8;
        continue;
      }
      run += static_cast<size_t>(std::countr_zero(low)) / 8;
      if (special(start[run])) return run;
      ++run;  // a TAB or another control byte is ordinary
    }
  }
  while (run < limit && !special(start[run])) ++run;
  return run;
}

inline size_t FileServices::PlainLine(const uint8_t* next, size_t available, std::string_view& text) {
  const size_t limit = available < kMaxLineLength ? available : kMaxLineLength;
  const size_t run = PlainRun(next, limit);
  if (run == limit || next[run] != '\r' || run + 1 == available) return 0;
  text = std::string_view(reinterpret_cast<const char*>(next), run);
  return run + 1 + (next[run + 1] == '\n' ? 1 : 0);
}

template <typename Take>
void FileServices::TakePlainLines(int number, Take&& take) {
  const uint8_t* data = nullptr;
  size_t size = 0;
  size_t* const position = PlainWindow(number, data, size);
  if (position) take(data, size, *position);
}

// Checks a plain file name (optional drive and colon, then the name);
// raises "Bad file name" when it cannot name a file in the current directory.
std::string CheckFileName(std::string_view name, ErrorPlace place);

}  // namespace quelt
