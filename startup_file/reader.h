// The start-up file's reader, and what it can tell an observer about each
// line it reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "console/file_services.h"
#include "shared/run_state.h"
#include "startup_file/common.h"
#include "startup_file/place.h"

namespace quelt {

// The largest start-up file the reader takes: a real one is a few hundred
// bytes, so a larger file is no start-up file (a sparse file of holes, one
// that keeps growing) and is refused before it costs time.
constexpr uint64_t kLargestStartupFile = 1024 * 1024;

// What the reader made of one line.
enum class LineKind {
  kHeader,         // the writer's header line (ignored)
  kEditMode,       // "%E": REPLACE
  kItem,           // "&" and a letter A..H
  kShort,          // fewer than two characters (ignored)
  kUnknownLetter,  // "&" and anything but A..H (ignored)
  kOther,          // any other line (ignored)
};

// What became of one field of an item line.
enum class FieldFate {
  kAbsent,      // the line ended before it
  kStored,      // 1..255: stored for its kind
  kEmpty,       // blank: converts to 0, nothing stored
  kOutOfRange,  // 0 (also text without digits), negative or beyond 255: nothing stored
};

struct FieldReport {
  FieldFate fate = FieldFate::kAbsent;
  int16_t value = 0;  // rounded, for kStored and kOutOfRange
};

struct LineReport {
  std::string_view file;
  LinePlace place;
  std::string_view text;
  LineKind kind = LineKind::kOther;
  int item = 0;                              // kItem: 1..8
  std::array<FieldReport, kKinds> fields{};  // kItem: one for each display kind
  bool moreFields = false;                   // kItem: a fourth field, ignored
};

// Told about every line as it is read, before the next one.
class StartupFileObserver {
 public:
  virtual ~StartupFileObserver() = default;
  virtual void LineRead(const LineReport& report) = 0;
  // The line whose field stops the run with "Overflow", just before it does.
  virtual void LineStopsRun(const LineReport& report) { (void)report; }
  // After the last line: where the 1Ah mark that ended the data stands, if
  // one did (what follows it is never read).
  virtual void DataEnded(std::optional<uint64_t> markOffset) { (void)markOffset; }
};

// Overlays state.currentAttributes with the item lines of the start-up file
// (KORVANE.INI unless another name is given), found and opened as
// OpenStartupFile does, and sets REPLACE when the file says so; notes which
// file it read, as it was, in state.startupFileRead, and the digest of the
// bytes read in state.startupFileDigest, so that F10 can tell a change of
// any byte from a change of status alone (a write through a shared mapping
// may change neither the size nor the times) without a copy of them. A
// value beyond 16 bits stops the run with "Overflow", naming the line; a
// file larger than kLargestStartupFile, or one that grows past it while it
// is read, with "Input past end".
void ReadStartupFile(FileServices& files, RunState& state, StartupFileObserver* observer = nullptr,
                     std::string_view name = kStartupFileName);
// The same over a file the caller has opened with OpenStartupFile, and
// keeps, with where it was found. Its descriptor goes to the reading; with
// `keepOpen`, a copy of it does, and `opened` still holds the file open
// after the reading (quelt --set reads the old lines again through it).
void ReadOpenedStartupFile(FileServices& files, RunState& state, OpenedStartupFile& opened,
                           StartupFileObserver* observer = nullptr, bool keepOpen = false);

}  // namespace quelt
