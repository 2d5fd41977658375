// quelt --check: a start-up file read by the program's own reader, without
// a terminal and without writing anything, reported as text line by line
// while the reader goes, so that memory stays flat whatever the file holds.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "platform/file_system.h"

namespace quelt {

// Where the report goes, one line at a time, without its line end. The
// lines carry the file's own bytes as they are: showing them safely is the
// sink's part.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // The report: the file's name, each line and its verdict, the table.
  virtual void Out(std::string_view line) = 0;
  // Why the file would stop a run, or cannot be read.
  virtual void Error(std::string_view line) = 0;
};

// The report on two streams, every line passed through PrintableText.
// Standard output is flushed before each line for standard error, so that
// the two come in the order they were made.
class StreamReportSink : public ReportSink {
 public:
  StreamReportSink(std::FILE* out, std::FILE* error) : out_(out), error_(error) {}
  void Out(std::string_view line) override;
  void Error(std::string_view line) override;
  // Flushes the report; the errno of its first failed write, or 0.
  int Finish();

 private:
  std::FILE* out_;
  std::FILE* error_;
  int outError_ = 0;
};

// Reads the file `name` (a plain name in fileSystem's directory; `shown` is
// how the report names it), found, vetted and opened as a run opens the
// start-up file, and tells the sink what the reader made of each line as it
// is read, then what the run would start with. The status: 0 the file
// reads; 1 it would stop a run, or cannot be read, which the sink's errors
// tell as a run's error stop: its message, then its second line.
int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, ReportSink& sink);

}  // namespace quelt
