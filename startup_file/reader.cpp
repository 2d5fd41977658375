// The start-up file's reader: line by line through the file services, each
// line judged by its first two characters; item lines give up to three
// fields, one for each display kind.
#include "startup_file/reader.h"

#include <cerrno>
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "shared/number_conversion.h"
#include "startup_file/change.h"
#include "startup_file/common.h"

namespace quelt {

namespace {

constexpr int16_t kLowestAttribute = 1;
constexpr int16_t kHighestAttribute = 255;
// The longest piece of an overflowing line the error stop shows.
constexpr size_t kShownText = 60;
static_assert(kLargestStartupFile == 1024 * 1024, "the messages say 1 MiB");

[[noreturn]] void StopWithOverflow(const LineReport& report) {
  std::string shown(report.text.substr(0, kShownText));
  if (report.text.size() > kShownText) shown += "...";
  RaiseError(ErrorCode::kOverflow, StartupFilePlace(kConvertField),
             std::string(report.file) + ", line " + std::to_string(report.place.number) + ": " + shown);
}

// One field's text: its value when it is an attribute (1..255), and why not
// otherwise. A value beyond 16 bits stops the run.
FieldReport ReadField(std::string_view text, const LineReport& report) {
  const ConvertedNumber number = ConvertNumber(text);
  const std::optional<int16_t> rounded = number.overflow ? std::nullopt : RoundToInteger(number.value);
  if (!rounded) StopWithOverflow(report);
  if (*rounded >= kLowestAttribute && *rounded <= kHighestAttribute) return {FieldFate::kStored, *rounded};
  if (text.find_first_not_of(" \t") == std::string_view::npos) return {FieldFate::kEmpty, 0};
  return {FieldFate::kOutOfRange, *rounded};
}

// "&" letter, then up to three fields separated by commas; a line that ends
// early leaves the remaining kinds as they are, and a fourth field is ignored.
void ReadItemLine(LineReport& report, AttributeTable& table) {
  // Fields are a few characters: a plain search beats a library call here.
  auto next = report.text.begin() + 2;
  const auto end = report.text.end();
  for (const DisplayKind kind : kDisplayKinds) {
    next = std::find_if(next, end, [](char ch) { return ch != ' '; });
    if (next == end) return;
    const auto comma = std::find(next, end, ',');
    FieldReport& field = report.fields[KindIndex(kind)];
    field = ReadField(std::string_view(next, comma), report);
    if (field.fate == FieldFate::kStored) table.at(kind, report.item) = field.value;
    if (comma == end) return;
    next = comma + 1;
  }
  report.moreFields = true;
}

void ReadOneLine(LineReport& report, RunState& state) {
  const std::string_view line = report.text;
  if (line.size() < 2) {
    report.kind = LineKind::kShort;
  } else if (line.starts_with("%E")) {
    report.kind = LineKind::kEditMode;
    state.editMode = EditMode::kReplace;
  } else if (line[0] == '&') {
    const std::optional<Item> item = ItemLettered(line[1]);
    report.item = item ? item->number() : 0;
    report.kind = item ? LineKind::kItem : LineKind::kUnknownLetter;
    if (report.kind == LineKind::kItem) ReadItemLine(report, state.currentAttributes);
  } else {
    report.kind = line.starts_with(kHeaderLineStart) ? LineKind::kHeader : LineKind::kOther;
  }
}

}  // namespace

void ReadStartupFile(FileServices& files, RunState& state, StartupFileObserver* observer, std::string_view name) {
  const std::string shown = state.directoryShown + std::string(name);
  OpenedStartupFile opened = OpenStartupFile(files.fileSystem(), name, shown);
  ReadOpenedStartupFile(files, state, opened, observer);
}

void ReadOpenedStartupFile(FileServices& files, RunState& state, OpenedStartupFile& opened,
                           StartupFileObserver* observer, bool keepOpen) {
  // Messages name the file by the path the user gave its directory.
  const std::string name = state.directoryShown + opened.name();
  // The file as it was opened: F10 replaces only the file it was then.
  const struct stat info = opened.info();
  const int fd = keepOpen ? opened.Share(StartupFilePlace(kOpenForReading)) : opened.Release();
  files.OpenInputOn(kStartupFileNumber, fd, opened.location().shown);
  state.startupFileRead = IdentityOf(info);
  state.startupFileDigest.reset();
  files.LimitInput(kStartupFileNumber, kLargestStartupFile, "the 1 MiB a start-up file may have",
                   StartupFilePlace(kOpenForReading));
  const ErrorPlace reading = StartupFilePlace(kReadLine);
  while (!files.AtEnd(kStartupFileNumber, reading)) {
    const std::string line = files.ReadLine(kStartupFileNumber, reading);
    LineReport report;
    report.place = files.LastLinePlace(kStartupFileNumber);
    report.file = name;
    report.text = line;
    // A field that overflows raises here, outside the reading step.
    try {
      ReadOneLine(report, state);
    } catch (const ErrorStop&) {
      if (observer) observer->LineStopsRun(report);
      throw;
    }
    if (observer) observer->LineRead(report);
  }
  if (observer) observer->DataEnded(files.MarkOffset(kStartupFileNumber));
  state.startupFileDigest = DigestOf(files.ReadHash(kStartupFileNumber));
  files.CloseFile(kStartupFileNumber, StartupFilePlace(kCloseAfterReading));
}

}  // namespace quelt
