// The report of quelt --check. The reader tells an observer about each line;
// this turns each report into lines for the sink at once, then the
// resulting table and the edit mode. Nothing of the file is kept here
// beyond the line being read (the reader's own copy of a small file, for
// F10, is bounded).
#include "startup_file/check.h"

#include <cerrno>
#include <cstdio>

#include "console/file_services.h"
#include "console/printable_text.h"
#include "platform/clock.h"
#include "shared/defaults.h"
#include "startup_file/reader.h"

namespace quelt {

namespace {

std::string FieldVerdict(int kind, const FieldReport& field) {
  const std::string name = kDisplayKindNames.at(static_cast<size_t>(kind - 1));
  switch (field.fate) {
    case FieldFate::kStored:
      return name + " " + std::to_string(field.value);
    case FieldFate::kEmpty:
      return name + " field empty, kept";
    case FieldFate::kOutOfRange:
      return name + " " + std::to_string(field.value) + " is outside 1-255, kept";
    case FieldFate::kAbsent:
      break;
  }
  return name + " not given, kept";
}

std::string ItemVerdict(const LineReport& report) {
  std::string text = std::string("item ") + static_cast<char>('@' + report.item) + " (" +
                     kScreenItemNames[report.item - 1] + "): ";
  for (int kind = 1; kind <= kKinds; ++kind) {
    if (kind > 1) text += "; ";
    text += FieldVerdict(kind, report.fields[kind - 1]);
  }
  if (report.moreFields) text += "; further fields ignored";
  return text;
}

std::string Verdict(const LineReport& report) {
  switch (report.kind) {
    case LineKind::kHeader:
      return "header, ignored";
    case LineKind::kEditMode:
      return "edit mode: the command window starts in REPLACE";
    case LineKind::kItem:
      return ItemVerdict(report);
    case LineKind::kShort:
      return "ignored: shorter than two characters";
    case LineKind::kUnknownLetter:
      return "ignored: \"&\" and a letter other than A-H";
    case LineKind::kOther:
      break;
  }
  return "ignored: not an item line or %E";
}

class ReportWriter : public StartupFileObserver {
 public:
  ReportWriter(ReportSink& sink, uint64_t fileSize) : sink_(sink), fileSize_(fileSize) {}

  void LineRead(const LineReport& report) override {
    ShowLine(report);
    std::string verdict = "        " + Verdict(report);
    if (report.place.cut) verdict += " (cut at 255 characters: the rest of the line is read as a line of its own)";
    sink_.Out(verdict);
  }

  void LineStopsRun(const LineReport& report) override {
    ShowLine(report);
    sink_.Out("        Overflow: a value here does not fit 16 bits; a run stops with this error before any editor");
  }

  void DataEnded(std::optional<uint64_t> markOffset) override {
    if (!markOffset) return;
    const uint64_t after = fileSize_ > *markOffset + 1 ? fileSize_ - *markOffset - 1 : 0;
    sink_.Out("        end-of-file mark (1Ah) at byte " + std::to_string(*markOffset) + ": the " + std::to_string(after) +
              " bytes after it are not read");
  }

 private:
  void ShowLine(const LineReport& report) {
    char number[32];
    std::snprintf(number, sizeof number, "%6lld  ", static_cast<long long>(report.place.number));
    std::string line = number;
    line.append(report.text);
    sink_.Out(line);
  }

  ReportSink& sink_;
  uint64_t fileSize_;
};

std::string Cell(int kind, int16_t value) {
  char text[32];
  if (kind == kMultiColourMonitor) {
    std::snprintf(text, sizeof text, "%3d = %2d on %d", value, value % 16, value / 16);
  } else {
    std::snprintf(text, sizeof text, "%7d", value);
  }
  return text;
}

void ShowTable(const RunState& state, ReportSink& sink) {
  sink.Out("");
  sink.Out("Screen element                 Adapter  Single  Multi-colour");
  for (int item = 1; item <= kItems; ++item) {
    char row[96];
    std::snprintf(row, sizeof row, "%c %-26s %s %s  %s", '@' + item, kScreenItemNames[item - 1],
                  Cell(kMonochromeAdapter, state.CurrentAttributes.at(kMonochromeAdapter, item)).c_str(),
                  Cell(kSingleColourMonitor, state.CurrentAttributes.at(kSingleColourMonitor, item)).c_str(),
                  Cell(kMultiColourMonitor, state.CurrentAttributes.at(kMultiColourMonitor, item)).c_str());
    sink.Out(row);
  }
  sink.Out(std::string("Edit mode: ") + (state.EditDefault ? "INSERT" : "REPLACE"));
}

}  // namespace

void StreamReportSink::Out(std::string_view line) {
  const std::string shown = PrintableText(line) + "\n";
  if (std::fputs(shown.c_str(), out_) < 0 && outError_ == 0) outError_ = errno != 0 ? errno : EIO;
}

void StreamReportSink::Error(std::string_view line) {
  if (std::fflush(out_) != 0 && outError_ == 0) outError_ = errno != 0 ? errno : EIO;
  std::fputs((PrintableText(line) + "\n").c_str(), error_);
}

int StreamReportSink::Finish() {
  if (std::fflush(out_) != 0 && outError_ == 0) outError_ = errno != 0 ? errno : EIO;
  return outError_;
}

int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, ReportSink& sink) {
  RunState state;
  FillBuiltinAttributes(state);
  SystemClock clock;
  FileServices files(fileSystem, clock);
  try {
    // Found, vetted and opened as a run does: what a run refuses is
    // refused here too.
    OpenedStartupFile opened = OpenStartupFile(fileSystem, name);
    const auto size = static_cast<uint64_t>(opened.info().st_size);
    sink.Out(shown);
    ReportWriter writer(sink, size);
    ReadOpenedStartupFile(files, state, std::move(opened), &writer);
  } catch (const ErrorStop& stop) {
    // What a run would say, as a run says it.
    files.CloseAll();
    sink.Error(stop.Line());
    if (!stop.detail.empty()) sink.Error(stop.detail);
    return 1;
  }
  ShowTable(state, sink);
  return 0;
}

}  // namespace quelt
