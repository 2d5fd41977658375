// quelt --check --brief: one line a file, in the form editors and CI logs
// link to: "PATH: ok", or "PATH:LINE: MESSAGE (TEXT)" for the line that
// would stop a run, and "PATH: MESSAGE (REASON)" for a file that cannot be
// read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "startup_file/check.h"
#include "startup_file/report_sink.h"

namespace quelt {

// The verdict line goes to the sink's report (standard output): the report
// is the verdict, also for a file that would stop a run.
class BriefCheckReport : public CheckReport {
 public:
  explicit BriefCheckReport(ReportSink& sink) : sink_(sink) {}
  void Begin(std::string_view shown) override;
  void Opened(std::string_view, uint64_t) override {}
  void LineRead(const LineReport&) override {}
  void LineStopsRun(const LineReport& report) override;
  void DataEnded(std::optional<EndMark>) override {}
  void Table(const RunState& state) override;
  void Stopped(const ErrorStop& stop) override;
  void DirectoryRefused(std::string_view shown, int error) override;

 private:
  ReportSink& sink_;
  std::string shown_;
  std::optional<int64_t> stopLine_;
  std::string stopText_;
};

}  // namespace quelt
