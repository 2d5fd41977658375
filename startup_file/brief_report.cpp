// The one-line verdicts of quelt --check --brief.
#include "startup_file/brief_report.h"

#include <cstring>

namespace quelt {

void BriefCheckReport::Begin(std::string_view shown) {
  shown_ = std::string(shown);
  stopLine_.reset();
  stopText_.clear();
}

void BriefCheckReport::LineStopsRun(const LineReport& report) {
  stopLine_ = report.place.number;
  stopText_ = std::string(report.text);
}

void BriefCheckReport::Table(const RunState& state) {
  (void)state;
  sink_.Out(shown_ + ": ok");
}

// The error stop's message; the line that stops the run after the file's
// path and its number, else the system's reason without the path the
// line already begins with.
void BriefCheckReport::Stopped(const ErrorStop& stop) {
  if (stopLine_) {
    sink_.Out(shown_ + ":" + std::to_string(*stopLine_) + ": " + stop.message() + " (" + stopText_ + ")");
    return;
  }
  std::string reason = stop.detail;
  if (reason.starts_with(shown_ + ": ")) reason.erase(0, shown_.size() + 2);
  sink_.Out(shown_ + ": " + stop.message() + (reason.empty() ? "" : " (" + reason + ")"));
}

void BriefCheckReport::DirectoryRefused(std::string_view shown, int error) {
  sink_.Out(std::string(shown) + ": cannot read (" + std::strerror(error) + ")");
}

}  // namespace quelt
