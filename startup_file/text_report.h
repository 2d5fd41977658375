// quelt --check's report as text: for each file its name, each line with
// what the reader made of it, and the table a run would start with.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "startup_file/check.h"
#include "startup_file/report_sink.h"

namespace quelt {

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
  void DataEnded(std::optional<EndMark> mark) override;
  void Table(const RunState& state) override;
  void Stopped(const ErrorStop& stop) override;
  void DirectoryRefused(std::string_view shown, int error) override;

 private:
  void ShowLine(const LineReport& report);

  ReportSink& sink_;
  bool nameFirst_;
};

// CheckStartupFile with the text report: the sink's errors tell a run's
// error stop, its message, then its second line.
int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, ReportSink& sink);

}  // namespace quelt
