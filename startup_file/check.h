// quelt --check: a start-up file read by the program's own reader, without
// a terminal and without writing anything, reported line by line while the
// reader goes, so that memory stays flat whatever the file holds. Each form
// of the report (text, brief, JSON, none) takes the same events.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/error_stop.h"
#include "platform/file_system.h"
#include "shared/run_state.h"
#include "startup_file/reader.h"

namespace quelt {

// The 1Ah mark that ended the data: where it stands, and how many bytes of
// the file come after it, unread.
struct EndMark {
  uint64_t offset = 0;
  uint64_t bytesAfter = 0;
};

// What a check learns, in the order it learns it.
class CheckReport {
 public:
  virtual ~CheckReport() = default;
  // Before the file is opened; `shown` is how the report names it.
  virtual void Begin(std::string_view shown) { (void)shown; }
  // The file is open: `size` bytes.
  virtual void Opened(std::string_view shown, uint64_t size) = 0;
  virtual void LineRead(const LineReport& report) = 0;
  // The line that stops a run with "Overflow"; Stopped follows.
  virtual void LineStopsRun(const LineReport& report) = 0;
  // After the last line: the 1Ah mark that ended the data, if one did.
  virtual void DataEnded(std::optional<EndMark> mark) = 0;
  // The file read: what a run would start with.
  virtual void Table(const RunState& state) = 0;
  // The file would stop a run, or cannot be read: the run's error stop.
  virtual void Stopped(const ErrorStop& stop) = 0;
  // The directory the file is in cannot be opened (errno `error`): no run
  // could start there.
  virtual void DirectoryRefused(std::string_view shown, int error) = 0;
};

// A report of nothing: --check --quiet, whose answer is the exit status.
class SilentCheckReport : public CheckReport {
 public:
  void Opened(std::string_view, uint64_t) override {}
  void LineRead(const LineReport&) override {}
  void LineStopsRun(const LineReport&) override {}
  void DataEnded(std::optional<EndMark>) override {}
  void Table(const RunState&) override {}
  void Stopped(const ErrorStop&) override {}
  void DirectoryRefused(std::string_view, int) override {}
};

// Reads the file `name` (a plain name in fileSystem's directory; `shown` is
// how the report names it), found, vetted and opened as a run opens the
// start-up file, and tells the report what the reader made of each line as
// it is read, then what the run would start with. The status: 0 the file
// reads; 1 it would stop a run, or cannot be read.
int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, CheckReport& report);
// The same over standard input, or any descriptor the caller holds (`fd`,
// not closed here): read with the same bound and rules as a file, shown as
// `shown`; a terminal or a directory is refused unread, and a descriptor of
// -1 (standard input was closed) is told as closed.
int CheckInput(FileSystem& fileSystem, int fd, const std::string& shown, CheckReport& report);

}  // namespace quelt
