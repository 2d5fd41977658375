// quelt --check --format=json: the report as one JSON document per file on
// one line (JSON Lines), written piece by piece as the reader goes, so that
// memory stays flat whatever the file holds.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "startup_file/check.h"
#include "startup_file/report_sink.h"

namespace quelt {

// `bytes` as a JSON string, quotes included, in ASCII alone: a printable
// ASCII byte stands for itself (the quote and the backslash escaped), every
// other byte b as \u00XX. Each code point of the string is so one byte of
// the input (read as Latin-1), and the bytes come back exactly.
std::string JsonString(std::string_view bytes);

// The document on `out`; an error stop is also said on `error` as text, as
// a run says it (through PrintableText).
class JsonCheckReport : public CheckReport {
 public:
  JsonCheckReport(std::FILE* out, std::FILE* error) : out_(out), error_(error) {}
  void Begin(std::string_view shown) override;
  void Opened(std::string_view shown, uint64_t size) override;
  void LineRead(const LineReport& report) override;
  void LineStopsRun(const LineReport& report) override;
  void DataEnded(std::optional<EndMark> mark) override;
  void Table(const RunState& state) override;
  void Stopped(const ErrorStop& stop) override;
  void DirectoryRefused(std::string_view shown, int error) override;
  // Flushes the report; the errno of its first failed write, or 0.
  int Finish() { return out_.Finish(); }

 private:
  void Line(const LineReport& report, const std::string& fate, const std::string& more);
  void EndLines();
  void EndWithError(const std::string& error);
  void Complain(const std::string& line);

  ReportOutput out_;
  std::FILE* error_;
  bool opened_ = false;
  bool firstLine_ = true;
  std::string endMark_ = "null";
  std::optional<int64_t> stopLine_;
};

}  // namespace quelt
