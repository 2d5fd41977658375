// File services: numbered text files in the current directory, read by
// lines and written in whole 128-byte records with the 1Ah end-of-file mark.
// Every failure ends the run through the error stop. The table of numbered
// files is file_services.cpp, the reading file_reading.cpp, the writing
// file_writing.cpp.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/byte_hash.h"
#include "console/error_stop.h"
#include "platform/file_system.h"
#include "platform/clock.h"

namespace quelt {

constexpr int kMaxFileNumber = 127;
constexpr size_t kRecordSize = 128;
constexpr uint8_t kEndOfFileMark = 0x1A;
constexpr size_t kMaxLineLength = 255;

// The file services' own error places, for a caller that names none of its
// own: a caller that does passes the place of its step into each call, and
// a failure in the call then names that place.
namespace file_services {
constexpr uint16_t kFilesModule = 0x0032;
enum Operation : uint16_t {
  kOpenInput = 1,
  kOpenOutput,
  kReadLine,
  kAtEnd,
  kWrite,
  kCloseFile,
};
constexpr ErrorPlace Place(Operation operation) { return {kFilesModule, operation}; }
}  // namespace file_services

// Where a line read from a file stood: its number counted from 1 by line
// ends, and whether it was cut at 255 characters (the rest of that line then
// comes as the next text, with the same number).
struct LinePlace {
  int64_t number = 0;
  bool cut = false;
};

class FileServices {
 public:
  FileServices(FileSystem& fileSystem, const Clock& clock);
  ~FileServices();
  FileServices(const FileServices&) = delete;
  FileServices& operator=(const FileServices&) = delete;

  // Reads through a descriptor the caller opened and checked itself; the
  // services close it like a file they opened. `name` is how messages name
  // the file.
  void OpenInputOn(int number, int fd, std::string_view name);
  // What a reading file has given so far: how many bytes, and their hash
  // (every byte read, also past a 1Ah mark in the same piece). No copy of
  // them is kept.
  const ByteHasher& ReadHash(int number);
  // A reading file may give at most `mostBytes` bytes: a larger one ends
  // the run with "Input past end" now, and one that grows past the bound
  // while it is read, when the reading gets there.
  void LimitInput(int number, uint64_t mostBytes, std::string_view bound,
                  ErrorPlace at = file_services::Place(file_services::kOpenInput));
  // Removes a file of that name (a symbolic link is removed, never followed)
  // and creates it afresh, exclusively. Messages name it `shown` where the
  // caller gives the path the user knows it by (DIR/NAME), else `name`.
  void OpenOutput(int number, std::string_view name, ErrorPlace at = file_services::Place(file_services::kOpenOutput),
                  std::string_view shown = {});
  std::string ReadLine(int number, ErrorPlace at = file_services::Place(file_services::kReadLine));
  // Where the text the last ReadLine gave stood.
  LinePlace LastLinePlace(int number);
  bool AtEnd(int number, ErrorPlace at = file_services::Place(file_services::kAtEnd));
  // Where the 1Ah mark that ended a reading file's data stands, once AtEnd
  // or ReadLine has met it; empty while none has.
  std::optional<uint64_t> MarkOffset(int number);
  void WriteFileText(int number, std::string_view text, ErrorPlace at = file_services::Place(file_services::kWrite));
  void WriteFileLine(int number, std::string_view text, ErrorPlace at = file_services::Place(file_services::kWrite));
  // A writing file gets its 1Ah mark, is padded to whole records, flushed to
  // the disk and closed. A number not open: nothing.
  void CloseFile(int number, ErrorPlace at = file_services::Place(file_services::kCloseFile));
  // Closes every open file, as the error stop does; never raises.
  void CloseAll() noexcept;

  // The descriptor of an open file, for calls on the file itself that the
  // services do not make (its status, its owner); the services still close it.
  int Descriptor(int number);

  FileSystem& fileSystem() { return fileSystem_; }
  const Clock& clock() const { return clock_; }

 private:
  struct OpenFile;
  OpenFile& Lookup(int number, ErrorPlace at);
  // Files an opened descriptor under its number, as read or as written.
  OpenFile& Adopt(int number, int fd, std::string_view name, std::string_view shown, bool writing);
  void CheckNumber(int number, ErrorPlace at) const;
  bool Fill(OpenFile& file, ErrorPlace at);
  int PeekByte(OpenFile& file, ErrorPlace at);
  void Flush(int number, ErrorPlace at);
  void WriteAll(int number, const uint8_t* data, size_t size, ErrorPlace at);
  void Discard(int number) noexcept;

  FileSystem& fileSystem_;
  const Clock& clock_;
  std::array<std::unique_ptr<OpenFile>, kMaxFileNumber + 1> files_;
};

// Checks a plain file name (optional drive and colon, then the name);
// raises "Bad file name" when it cannot name a file in the current directory.
std::string CheckFileName(std::string_view name, ErrorPlace place);

}  // namespace quelt
