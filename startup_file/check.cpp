// The report of quelt --check. The reader tells an observer about each line;
// the check passes each on to the report at once, then the resulting table
// and the edit mode; the text report turns each into lines for its sink. Nothing of the file is kept here
// beyond the line being read (the reader's own copy of a small file, for
// F10, is bounded).
#include "startup_file/check.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/file_services.h"
#include "console/printable_text.h"
#include "startup_file/sample_colours.h"
#include "platform/clock.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "startup_file/place.h"
#include "startup_file/reader.h"

namespace quelt {

namespace {

std::string FieldVerdict(DisplayKind kind, const FieldReport& field) {
  const std::string name = WordsOf(kind).name;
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
  for (const DisplayKind kind : kDisplayKinds) {
    if (kind != DisplayKind::kMonochromeAdapter) text += "; ";
    text += FieldVerdict(kind, report.fields[KindIndex(kind)]);
  }
  if (report.moreFields) text += "; further fields ignored";
  return text;
}

std::string Verdict(const LineReport& report) {
  switch (report.kind) {
    case LineKind::kHeader:
      return "header, ignored";
    case LineKind::kEditMode:
      return std::string("edit mode: the command window starts in ") + WordsOf(EditMode::kReplace).shown;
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

// The reader's observer, passing each line on to the report.
class ReaderEvents : public StartupFileObserver {
 public:
  ReaderEvents(CheckReport& report, uint64_t fileSize) : report_(report), fileSize_(fileSize) {}
  void LineRead(const LineReport& report) override { report_.LineRead(report); }
  void LineStopsRun(const LineReport& report) override { report_.LineStopsRun(report); }
  void DataEnded(std::optional<uint64_t> markOffset) override { report_.DataEnded(markOffset, fileSize_); }

 private:
  CheckReport& report_;
  uint64_t fileSize_;
};

std::string Cell(DisplayKind kind, int16_t value) {
  char text[32];
  if (kind == DisplayKind::kMultiColourMonitor) {
    std::snprintf(text, sizeof text, "%3d = %2d on %d", value, value % 16, value / 16);
  } else {
    std::snprintf(text, sizeof text, "%7d", value);
  }
  return text;
}

}  // namespace

void TextCheckReport::Begin(std::string_view shown) {
  if (nameFirst_) sink_.Out(shown);
}

void TextCheckReport::Opened(std::string_view shown, uint64_t size) {
  (void)size;
  if (!nameFirst_) sink_.Out(shown);
}

void TextCheckReport::LineRead(const LineReport& report) {
  ShowLine(report);
  std::string verdict = "        " + Verdict(report);
  if (report.place.cut) verdict += " (cut at 255 characters: the rest of the line is read as a line of its own)";
  sink_.Out(verdict);
}

void TextCheckReport::LineStopsRun(const LineReport& report) {
  ShowLine(report);
  sink_.Out("        Overflow: a value here does not fit 16 bits; a run stops with this error before any editor");
}

void TextCheckReport::DataEnded(std::optional<uint64_t> markOffset, uint64_t size) {
  if (!markOffset) return;
  const uint64_t after = size > *markOffset + 1 ? size - *markOffset - 1 : 0;
  sink_.Out("        end-of-file mark (1Ah) at byte " + std::to_string(*markOffset) + ": the " + std::to_string(after) +
            " bytes after it are not read");
}

void TextCheckReport::ShowLine(const LineReport& report) {
  char number[32];
  std::snprintf(number, sizeof number, "%6lld  ", static_cast<long long>(report.place.number));
  std::string line = number;
  line.append(report.text);
  sink_.Out(line);
}

// Each row: the letter, the name, then the three kinds' cells, each value
// marked as a sample of its attribute.
void TextCheckReport::Table(const RunState& state) {
  sink_.Out("");
  sink_.Out("Screen element                 Adapter  Single  Multi-colour");
  for (int item = 1; item <= kItems; ++item) {
    char head[48];
    std::snprintf(head, sizeof head, "%c %-26s ", '@' + item, kScreenItemNames[item - 1]);
    std::string row = head;
    Sample samples[kKinds];
    for (const DisplayKind kind : kDisplayKinds) {
      if (kind != DisplayKind::kMonochromeAdapter) row += kind == DisplayKind::kMultiColourMonitor ? "  " : " ";
      const int16_t value = state.currentAttributes.at(kind, item);
      const std::string cell = Cell(kind, value);
      const size_t blanks = cell.find_first_not_of(' ');
      samples[KindIndex(kind)] = {row.size() + blanks, cell.size() - blanks, kind, value};
      row += cell;
    }
    sink_.OutSamples(row, samples);
  }
  sink_.Out(std::string("Edit mode: ") + WordsOf(state.editMode).shown);
}

// Without a screen, as a usage error is: each line after the program's name.
void TextCheckReport::Stopped(const ErrorStop& stop) {
  sink_.Error("quelt: " + stop.Line());
  if (!stop.detail.empty()) sink_.Error("quelt: " + stop.detail);
}

void TextCheckReport::DirectoryRefused(std::string_view shown, int error) {
  sink_.Error("quelt: cannot read " + std::string(shown) + ": " + std::strerror(error));
}

void StreamReportSink::Put(const std::string& text) {
  if (std::fputs(text.c_str(), out_) < 0 && outError_ == 0) outError_ = errno != 0 ? errno : EIO;
}

void StreamReportSink::Out(std::string_view line) { Put(PrintableText(line) + "\n"); }

// The samples' bytes framed by their renditions; every part still through
// PrintableText.
void StreamReportSink::OutSamples(std::string_view line, std::span<const Sample> samples) {
  if (!colour_) return Out(line);
  std::string shown;
  size_t done = 0;
  for (const Sample& sample : samples) {
    shown += PrintableText(line.substr(done, sample.begin - done));
    shown += SampleRendition(sample.kind, sample.attribute);
    shown += PrintableText(line.substr(sample.begin, sample.size));
    shown += kNormalRendition;
    done = sample.begin + sample.size;
  }
  Put(shown + PrintableText(line.substr(done)) + "\n");
}
void StreamReportSink::Error(std::string_view line) {
  if (std::fflush(out_) != 0 && outError_ == 0) outError_ = errno != 0 ? errno : EIO;
  std::fputs((PrintableText(line) + "\n").c_str(), error_);
}

int StreamReportSink::Finish() {
  if (std::fflush(out_) != 0 && outError_ == 0) outError_ = errno != 0 ? errno : EIO;
  return outError_;
}

namespace {

// The reading of one file for the report, `open` giving the file opened;
// what a run would say, as a run says it, but naming the file by the path
// it was given: among many files a bare KORVANE.INI names none.
template <typename Open>
int Check(FileSystem& fileSystem, const std::string& name, const std::string& shown, CheckReport& report, Open open) {
  RunState state;
  FillBuiltinAttributes(state);
  if (shown.size() > name.size() && shown.ends_with("/" + name)) {
    state.directoryShown = shown.substr(0, shown.size() - name.size());
  }
  SystemClock clock;
  FileServices files(fileSystem, clock);
  report.Begin(shown);
  try {
    OpenedStartupFile opened = open(state);
    const auto size = static_cast<uint64_t>(opened.info().st_size);
    report.Opened(shown, size);
    ReaderEvents events(report, size);
    ReadOpenedStartupFile(files, state, std::move(opened), &events);
  } catch (const ErrorStop& stop) {
    files.CloseAll();
    report.Stopped(stop);
    return 1;
  }
  report.Table(state);
  return 0;
}

}  // namespace

int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, CheckReport& report) {
  // Found, vetted and opened as a run does: what a run refuses is refused
  // here too.
  return Check(fileSystem, name, shown, report, [&](const RunState& state) {
    return OpenStartupFile(fileSystem, name, state.directoryShown + name);
  });
}

int CheckInput(FileSystem& fileSystem, int fd, const std::string& shown, CheckReport& report) {
  return Check(fileSystem, shown, shown, report, [&](const RunState&) {
    struct stat info {};
    if (fileSystem.Fstat(fd, &info) != 0) RaiseSystemError(errno, StartupFilePlace(kOpenForReading), shown);
    // A terminal gives no start-up file, only a wait; a directory no bytes.
    if (::isatty(fd) == 1) {
      RaiseError(ErrorCode::kBadFileMode, StartupFilePlace(kOpenForReading),
                 shown + ": a terminal; give a file, or the start-up file through a pipe");
    }
    if (S_ISDIR(info.st_mode)) RaiseSystemError(EISDIR, StartupFilePlace(kOpenForReading), shown);
    const int own = fileSystem.Dup(fd);
    if (own < 0) RaiseSystemError(errno, StartupFilePlace(kOpenForReading), shown);
    StartupFileLocation location;
    location.directory = &fileSystem;
    location.name = shown;
    location.shown = shown;
    return OpenedStartupFile(std::move(location), shown, own, info);
  });
}

int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, ReportSink& sink) {
  TextCheckReport report(sink);
  return CheckStartupFile(fileSystem, name, shown, report);
}

}  // namespace quelt
