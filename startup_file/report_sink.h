// Where the --check reports go: the lines of the text and brief reports to
// a sink, and the report's standard output, whose first failed write is
// kept for the exit status.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc_palette.h"
#include "shared/display_kind.h"

namespace quelt {

// A report's output stream. A failed write does not stop the report (the
// files still get their verdicts, and standard error its lines): its errno
// is kept, the first one only, for the exit status.
class ReportOutput {
 public:
  explicit ReportOutput(std::FILE* out) : out_(out) {}
  void Put(const std::string& text);
  void Flush();
  // Flushes the report; the errno of its first failed write, or 0.
  int Finish();

 private:
  void Failed();

  std::FILE* out_;
  int error_ = 0;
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
// the table is shown in its own colours or rendition, the PC colours as
// `depth` has them.
class StreamReportSink : public ReportSink {
 public:
  StreamReportSink(std::FILE* out, std::FILE* error, bool colour = false, ColourDepth depth = ColourDepth::kSixteen)
      : out_(out), error_(error), colour_(colour), depth_(depth) {}
  void Out(std::string_view line) override;
  void OutSamples(std::string_view line, std::span<const Sample> samples) override;
  void Error(std::string_view line) override;
  // Flushes the report; the errno of its first failed write, or 0.
  int Finish() { return out_.Finish(); }

 private:
  ReportOutput out_;
  std::FILE* error_;
  bool colour_;
  ColourDepth depth_;
};

}  // namespace quelt
