// The start-up file KORVANE.INI. The reader overlays the attribute table with
// the item lines of an existing file. The writer writes KORVANE.XNI and then
// puts it in the place of KORVANE.INI so that the name always holds a whole
// file: the old one until the single rename, the new one after it.
#include "driver/startup_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "driver/number_conversion.h"

namespace quelt {

namespace {

constexpr uint16_t kStartupFileModule = 0x0012;
enum Operation : uint16_t {
  kOpenForReading = 1,
  kReadLine,
  kConvertField,
  kCloseAfterReading,
  kCreateScratch,
  kWriteScratch,
  kCloseScratch,
  kCheckOldFile,
  kOldFileReadOnly,
  kCopyPermissions,
  kSwapFiles,
  kPlaceNewFile,
  kRemoveScratchName,
  kSyncDirectory,
  kRemoveOldCopy,
};

constexpr int kFileNumber = 1;
constexpr std::string_view kHeader = "KORVANE Start-up file created/revised ";
constexpr int16_t kLowestAttribute = 1;
constexpr int16_t kHighestAttribute = 255;

ErrorPlace Place(uint16_t operation) { return {kStartupFileModule, operation}; }

[[noreturn]] void FailStep(int error, uint16_t operation, const char* name) {
  RaiseSystemError(error, Place(operation), name);
}

// Runs one step through the file services; a failure keeps its message and
// detail but names this step as its place.
template <typename StepBody>
auto AtStep(uint16_t operation, StepBody&& body) {
  try {
    return body();
  } catch (ErrorStop& stop) {
    stop.place = Place(operation);
    throw;
  }
}

// ----- reading

// The value of one field when it is an attribute (1..255), else 0: anything
// else that fits 16 bits changes nothing. A plain int rather than an
// optional, since this runs three times a line.
int AttributeValue(std::string_view text) {
  const ConvertedNumber number = ConvertNumber(text);
  const std::optional<int16_t> rounded = number.overflow ? std::nullopt : RoundToInteger(number.value);
  if (!rounded) RaiseError(message::kOverflow, Place(kConvertField));
  return *rounded >= kLowestAttribute && *rounded <= kHighestAttribute ? *rounded : 0;
}

// "&" letter, then up to three fields separated by commas; a line that ends
// early leaves the remaining kinds as they are, and a fourth field is ignored.
// The writer's own lines are read by ReadWriterLines below; this takes every
// other form.
void ReadItemLine(std::string_view line, AttributeTable& table) {
  const int item = static_cast<unsigned char>(line[1]) - '@';
  if (item < 1 || item > kItems) return;
  const char* p = line.data() + 2;
  const char* const lineEnd = line.data() + line.size();
  for (int kind = 1; kind <= kKinds; ++kind) {
    while (p < lineEnd && *p == ' ') ++p;
    if (p == lineEnd) return;
    const char* comma = p;
    while (comma < lineEnd && *comma != ',') ++comma;
    const int value = AttributeValue(std::string_view(p, static_cast<size_t>(comma - p)));
    if (value != 0) table.at(kind, item) = static_cast<int16_t>(value);
    if (comma == lineEnd) return;
    p = comma + 1;
  }
}

void ReadOneLine(std::string_view line, RunState& state) {
  if (line.size() < 2) return;
  if (line.substr(0, 2) == "%E") {
    state.EditDefault = false;
    return;
  }
  if (line[0] == '&') ReadItemLine(line, state.CurrentAttributes);
}

// The writer's own item lines, "&C 15,15,31" and CR LF, are read in one pass
// over their bytes where they stand in the buffer. This is what a large file
// is made of, so it is kept to a few well-predicted steps a line.
constexpr ptrdiff_t kLongestWriterLine = 16;  // "&H 255,255,255" CR LF

// One to three digits and then `end`, which `p` is moved past; -1 for any
// other form. Inline: a call per field would cost as much as the field.
inline int WriterField(const uint8_t*& p, uint8_t end) {
  const unsigned first = p[0] - unsigned{'0'};
  if (first > 9) return -1;
  const unsigned second = p[1] - unsigned{'0'};
  if (second > 9) return p[1] == end ? (p += 2, static_cast<int>(first)) : -1;
  const unsigned third = p[2] - unsigned{'0'};
  if (third > 9) return p[2] == end ? (p += 3, static_cast<int>(first * 10 + second)) : -1;
  return p[3] == end ? (p += 4, static_cast<int>(first * 100 + second * 10 + third)) : -1;
}

// A field's value is stored only when it is an attribute; up to 999 always
// fits, so anything else changes nothing.
void StoreField(int16_t& cell, int value) {
  cell = value >= kLowestAttribute && value <= kHighestAttribute ? static_cast<int16_t>(value) : cell;
}

// Reads lines of the writer's form from `at` on and stops before any other
// line, which the general way then takes. Every line read is plain: only
// '&', letters, blanks, digits and commas before its CR, and since the window
// holds more bytes than the longest such line, the byte after the CR too.
void ReadWriterLines(const uint8_t* data, size_t size, size_t& at, AttributeTable& table) {
  const uint8_t* p = data + at;
  const uint8_t* const end = data + size;
  while (end - p > kLongestWriterLine) {
    const unsigned item = p[1] - unsigned{'A'};
    if (p[0] != '&' || item >= kItems || p[2] != ' ') break;
    const uint8_t* q = p + 3;
    const int first = WriterField(q, ',');
    if (first < 0) break;
    const int second = WriterField(q, ',');
    if (second < 0) break;
    const int third = WriterField(q, '\r');
    if (third < 0) break;
    if (*q == '\n') ++q;
    StoreField(table.at(1, static_cast<int>(item) + 1), first);
    StoreField(table.at(2, static_cast<int>(item) + 1), second);
    StoreField(table.at(3, static_cast<int>(item) + 1), third);
    p = q;
  }
  at = static_cast<size_t>(p - data);
}

// The plain lines of the read buffer, the writer's own form first; stops at
// the first line that needs care. The position passes each line before it
// is read, so a field that overflows leaves the file after its line.
void ReadBufferedLines(const uint8_t* data, size_t size, size_t& at, RunState& state) {
  for (;;) {
    ReadWriterLines(data, size, at, state.CurrentAttributes);
    std::string_view line;
    const size_t length = FileServices::PlainLine(data + at, size - at, line);
    if (length == 0) return;
    at += length;
    ReadOneLine(line, state);
  }
}

// ----- writing

// The name KORVANE.XNI belongs to the writer from just before it makes the
// file (whatever stale file it finds there it removes anyway) until the
// name is gone again after the swap; an exchange leaves the old copy under
// it, which goes last. Plain flags, since a signal handler reads them.
volatile sig_atomic_t scratchDirectory = -1;
volatile sig_atomic_t scratchOwned = 0;

void ClaimScratchName(FileSystem& fileSystem) {
  // Only the real file system has a directory a handler can reach; the
  // seams tests put in its place are never ended by a signal.
  const int directory = fileSystem.DirectoryFd();
  if (directory < 0) return;
  scratchDirectory = directory;
  scratchOwned = 1;
}

void ReleaseScratchName() { scratchOwned = 0; }

bool ItemChanged(const RunState& state, int item) {
  for (int kind = 1; kind <= kKinds; ++kind) {
    if (state.CurrentAttributes.at(kind, item) != state.DefaultAttributes.at(kind, item)) return true;
  }
  return false;
}

// "&C 15,15,30": the letter of the item, then its three values.
void WriteItemLine(FileServices& files, const RunState& state, int item) {
  const char letter[] = {'&', static_cast<char>('@' + item), ' ', '\0'};
  files.WriteFileText(kFileNumber, letter);
  for (int kind = 1; kind < kKinds; ++kind) {
    files.WriteFileText(kFileNumber, NumberText(state.CurrentAttributes.at(kind, item)));
    files.WriteFileText(kFileNumber, ",");
  }
  files.WriteFileLine(kFileNumber, NumberText(state.CurrentAttributes.at(kKinds, item)));
}

void WriteLines(FileServices& files, const RunState& state) {
  files.WriteFileText(kFileNumber, kHeader);
  files.WriteFileLine(kFileNumber, files.TodayDate());
  if (!state.EditDefault) files.WriteFileLine(kFileNumber, "%E");
  if (state.DisplayKind == kMultiColourMonitor) files.WriteFileLine(kFileNumber, "%C");
  for (int item = 1; item <= kItems; ++item) {
    if (ItemChanged(state, item)) WriteItemLine(files, state, item);
  }
}

// KORVANE.XNI complete, flushed to the disk and closed.
void WriteScratchFile(Run& run) {
  FileServices& files = run.files;
  AtStep(kCreateScratch, [&] { files.OpenOutput(kFileNumber, kScratchFileName); });
  AtStep(kWriteScratch, [&] { WriteLines(files, run.state); });
  AtStep(kCloseScratch, [&] { files.CloseFile(kFileNumber); });
}

// The permission bits the new file takes over. The old file must still be
// an ordinary file (a symbolic link lends its target's bits) and must not be
// read-only, judged by its bits alone so that root is refused too.
mode_t OldFileMode(FileSystem& fileSystem) {
  struct stat info {};
  if (fileSystem.Lstat(kStartupFileName, &info) != 0) FailStep(errno, kCheckOldFile, kStartupFileName);
  if (S_ISLNK(info.st_mode) && fileSystem.Stat(kStartupFileName, &info) != 0) {
    FailStep(errno, kCheckOldFile, kStartupFileName);
  }
  if (!S_ISREG(info.st_mode)) FailStep(ENOENT, kCheckOldFile, kStartupFileName);
  if ((info.st_mode & 0222) == 0) {
    RaiseError(message::kFileAlreadyExists, Place(kOldFileReadOnly),
               std::string(kStartupFileName) + ": read-only");
  }
  return info.st_mode & 07777;
}

void SyncDirectory(FileSystem& fileSystem) {
  if (fileSystem.SyncDirectory() != 0) FailStep(errno, kSyncDirectory, ".");
}

// The two names change places in one step; KORVANE.XNI then holds the old
// copy, which goes last.
void ReplaceOldFile(FileSystem& fileSystem) {
  const mode_t mode = OldFileMode(fileSystem);
  if (fileSystem.Chmod(kScratchFileName, mode) != 0) FailStep(errno, kCopyPermissions, kScratchFileName);
  const bool exchanged = fileSystem.Rename(kScratchFileName, kStartupFileName, RENAME_EXCHANGE) == 0;
  if (!exchanged) {
    if (errno != EINVAL && errno != ENOSYS) FailStep(errno, kSwapFiles, kStartupFileName);
    // Without the exchange a plain rename still replaces the name at once.
    if (fileSystem.Rename(kScratchFileName, kStartupFileName, 0) != 0) {
      FailStep(errno, kSwapFiles, kStartupFileName);
    }
  }
  SyncDirectory(fileSystem);
  if (exchanged && fileSystem.Unlink(kScratchFileName) != 0) FailStep(errno, kRemoveOldCopy, kScratchFileName);
}

// There was no file at start: one that has appeared since is left alone.
void PlaceNewFile(FileSystem& fileSystem) {
  if (fileSystem.Rename(kScratchFileName, kStartupFileName, RENAME_NOREPLACE) != 0) {
    if (errno != EINVAL && errno != ENOSYS) FailStep(errno, kPlaceNewFile, kStartupFileName);
    // A hard link never replaces either.
    if (fileSystem.Link(kScratchFileName, kStartupFileName) != 0) FailStep(errno, kPlaceNewFile, kStartupFileName);
    if (fileSystem.Unlink(kScratchFileName) != 0) FailStep(errno, kRemoveScratchName, kScratchFileName);
  }
  SyncDirectory(fileSystem);
}

}  // namespace

void ReadStartupFile(Run& run) {
  FileServices& files = run.files;
  AtStep(kOpenForReading, [&] { files.OpenInput(kFileNumber, kStartupFileName); });
  // Each buffer's plain lines in one walk; NextLine takes the line that
  // stopped it (a refill, the end, or one that needs care). A field that
  // overflows raises from ReadOneLine, outside the reading step.
  const auto readPlain = [&](const uint8_t* data, size_t size, size_t& at) {
    ReadBufferedLines(data, size, at, run.state);
  };
  for (std::string_view line;;) {
    files.TakePlainLines(kFileNumber, readPlain);
    if (!AtStep(kReadLine, [&] { return files.NextLine(kFileNumber, line); })) break;
    ReadOneLine(line, run.state);
  }
  AtStep(kCloseAfterReading, [&] { files.CloseFile(kFileNumber); });
}

void WriteStartupFile(Run& run) {
  FileSystem& fileSystem = run.files.fileSystem();
  ClaimScratchName(fileSystem);
  WriteScratchFile(run);
  if (run.state.StartupFileFound) {
    ReplaceOldFile(fileSystem);
  } else {
    PlaceNewFile(fileSystem);
  }
  ReleaseScratchName();
  run.console.SetScreenWidth(80);
  run.console.ClearScreen();
  run.console.EndProgram();
}

void RemoveScratchFileNow() noexcept {
  if (!scratchOwned || scratchDirectory < 0) return;
  scratchOwned = 0;
  const int savedErrno = errno;
  ::unlinkat(scratchDirectory, kScratchFileName, 0);
  errno = savedErrno;
}

std::string NumberText(int16_t value) { return std::to_string(value); }

}  // namespace quelt
