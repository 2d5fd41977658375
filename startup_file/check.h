// quelt --check: a start-up file read by the program's own reader, without
// a terminal and without writing anything, reported line by line while the
// reader goes, so that memory stays flat whatever the file holds. The
// report as text is here; other forms take the same events.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/error_stop.h"
#include "platform/file_system.h"
#include "shared/run_state.h"
#include "startup_file/reader.h"

namespace quelt {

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
  // After the last line: where the 1Ah mark that ended the data stands, if
  // one did.
  virtual void DataEnded(std::optional<uint64_t> markOffset, uint64_t size) = 0;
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
  void DataEnded(std::optional<uint64_t>, uint64_t) override {}
  void Table(const RunState&) override {}
  void Stopped(const ErrorStop&) override {}
  void DirectoryRefused(std::string_view, int) override {}
};

// A part of a report line that shows a value of the table: `size` bytes from
// `begin`, the attribute `attribute` of display kind `kind`.
struct Sample {
  size_t begin = 0;
  size_t size = 0;
  DisplayKind kind = DisplayKind::kMonochromeAdapter;
  int16_t attribute = 0;
};

// Where the text report goes, one line at a time, without its line end. The
// lines carry the file's own bytes as they are: showing them safely is the
// sink's part.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // The report: the file's name, each line and its verdict, the table.
  virtual void Out(std::string_view line) = 0;
  // A line of the table, with where its values stand.
  virtual void OutSamples(std::string_view line, std::span<const Sample> samples) {
    (void)samples;
    Out(line);
  }
  // Why the file would stop a run, or cannot be read.
  virtual void Error(std::string_view line) = 0;
};

// The report on two streams, every line passed through PrintableText.
// Standard output is flushed before each line for standard error, so that
// the two come in the order they were made. With `colour`, each value of
// the table is shown in its own colours or rendition.
class StreamReportSink : public ReportSink {
 public:
  StreamReportSink(std::FILE* out, std::FILE* error, bool colour = false)
      : out_(out), error_(error), colour_(colour) {}
  void Out(std::string_view line) override;
  void OutSamples(std::string_view line, std::span<const Sample> samples) override;
  void Error(std::string_view line) override;
  // Flushes the report; the errno of its first failed write, or 0.
  int Finish();

 private:
  void Put(const std::string& text);

  std::FILE* out_;
  std::FILE* error_;
  bool colour_;
  int outError_ = 0;
};

// The report as text lines for a sink. The file's name is its first line,
// once the file is open; with `nameFirst` (one report among several) before
// it is opened, so that a file that cannot be read is named too.
class TextCheckReport : public CheckReport {
 public:
  explicit TextCheckReport(ReportSink& sink, bool nameFirst = false) : sink_(sink), nameFirst_(nameFirst) {}
  void Begin(std::string_view shown) override;
  void Opened(std::string_view shown, uint64_t size) override;
  void LineRead(const LineReport& report) override;
  void LineStopsRun(const LineReport& report) override;
  void DataEnded(std::optional<uint64_t> markOffset, uint64_t size) override;
  void Table(const RunState& state) override;
  void Stopped(const ErrorStop& stop) override;
  void DirectoryRefused(std::string_view shown, int error) override;

 private:
  void ShowLine(const LineReport& report);

  ReportSink& sink_;
  bool nameFirst_;
};

// Reads the file `name` (a plain name in fileSystem's directory; `shown` is
// how the report names it), found, vetted and opened as a run opens the
// start-up file, and tells the report what the reader made of each line as
// it is read, then what the run would start with. The status: 0 the file
// reads; 1 it would stop a run, or cannot be read.
int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, CheckReport& report);
// The same over standard input, or any descriptor the caller holds (`fd`,
// not closed here): read with the same bound and rules as a file, shown as
// `shown`; a terminal or a directory is refused unread.
int CheckInput(FileSystem& fileSystem, int fd, const std::string& shown, CheckReport& report);
// The same as text: the sink's errors tell a run's error stop, its message,
// then its second line.
int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, ReportSink& sink);

}  // namespace quelt
