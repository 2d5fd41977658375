// The report of quelt --check. The reader tells an observer about each line;
// this turns those reports, the resulting table and the edit mode into text.
// Bytes of the file that are not printable are shown as \xNN, so a file can
// never send control sequences to the terminal that shows the report.
#include "driver/startup_file_check.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console/file_services.h"
#include "driver/defaults.h"
#include "driver/startup_file_reader.h"
#include "platform/clock.h"

namespace quelt {

namespace {

// Indexed by kind - 1, so the order must follow the kind numbers 1 to kKinds. A missing name would
// leave a null pointer, from which FieldVerdict cannot build its string.
constexpr const char* kKindNames[kKinds] = {"adapter", "single-colour", "multi-colour"};

}  // namespace

std::string Printable(std::string_view text) {
  std::string shown;
  for (const char ch : text) {
    // Where char is signed, a byte such as E9h would be negative and print as FFFFFFE9; the cast
    // keeps it at two hex digits.
    const auto byte = static_cast<unsigned char>(ch);
    // The backslash is escaped too, so the four characters \x1B typed in a file come out as
    // \x5Cx1B and cannot be mistaken for a real byte 1Bh.
    if (byte >= 32 && byte < 127 && byte != '\\') {
      shown += ch;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      shown += escape;
    }
  }
  return shown;
}

namespace {

// "kept" means the field changed nothing: the table still has the value it had before this line,
// built-in or from an earlier line.
std::string FieldVerdict(int kind, const FieldReport& field) {
  const std::string name = kKindNames[kind - 1];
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

// Valid only for an item from 1 to kItems, since it indexes the names by item - 1; '@' + item
// gives the letter, so item 3 is C.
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

// Appends straight to the caller's string, which must outlive it; lines reported before a stop
// therefore stay in the report.
class ReportWriter : public StartupFileObserver {
 public:
  ReportWriter(std::string& text, uint64_t fileSize) : text_(text), fileSize_(fileSize) {}

  void LineRead(const LineReport& report) override {
    ShowLine(report);
    text_ += "        " + Verdict(report);
    if (report.place.cut) text_ += " (cut at 255 characters: the rest of the line is read as a line of its own)";
    text_ += "\n";
  }

  void LineStopsRun(const LineReport& report) override {
    ShowLine(report);
    text_ += "        Overflow: a value here does not fit 16 bits; a run stops with this error before any editor\n";
  }

  void DataEnded(std::optional<uint64_t> markOffset) override {
    if (!markOffset) return;
    // With 100 bytes and the mark at offset 90, 9 bytes follow it. A mark on the last byte, or
    // beyond the size taken at opening, gives 0 instead of wrapping the unsigned subtraction.
    const uint64_t after = fileSize_ > *markOffset + 1 ? fileSize_ - *markOffset - 1 : 0;
    text_ += "        end-of-file mark (1Ah) at byte " + std::to_string(*markOffset) + ": the " + std::to_string(after) +
             " bytes after it are not read\n";
  }

 private:
  void ShowLine(const LineReport& report) {
    char number[32];
    // Six digits and two spaces make the eight columns by which the verdict lines are indented.
    std::snprintf(number, sizeof number, "%6lld  ", static_cast<long long>(report.place.number));
    text_ += number + Printable(report.text) + "\n";
  }

  std::string& text_;
  uint64_t fileSize_;
};

// The multi-colour value is split into its low four bits and the rest: 30 shows as "30 = 14 on 1",
// as 30 = 1 * 16 + 14.
std::string Cell(int kind, int16_t value) {
  char text[32];
  if (kind == kMultiColourMonitor) {
    std::snprintf(text, sizeof text, "%3d = %2d on %d", value, value % 16, value / 16);
  } else {
    std::snprintf(text, sizeof text, "%7d", value);
  }
  return text;
}

std::string Table(const RunState& state) {
  std::string text = "\nScreen element                 Adapter  Single  Multi-colour\n";
  for (int item = 1; item <= kItems; ++item) {
    char row[96];
    // The strings from Cell are temporaries that last until this call ends, so their c_str()
    // pointers must not be kept.
    std::snprintf(row, sizeof row, "%c %-26s %s %s  %s\n", '@' + item, kScreenItemNames[item - 1],
                  Cell(kMonochromeAdapter, state.CurrentAttributes.at(kMonochromeAdapter, item)).c_str(),
                  Cell(kSingleColourMonitor, state.CurrentAttributes.at(kSingleColourMonitor, item)).c_str(),
                  Cell(kMultiColourMonitor, state.CurrentAttributes.at(kMultiColourMonitor, item)).c_str());
    text += row;
  }
  text += std::string("Edit mode: ") + (state.EditDefault ? "INSERT" : "REPLACE") + "\n";
  return text;
}

// The file found, vetted and opened as a run does, refusals included; else
// why not: the run's message and its detail.
std::optional<OpenedStartupFile> OpenAsARun(FileSystem& fileSystem, const std::string& name, std::string& why) {
  try {
    return OpenStartupFile(fileSystem, name);
  } catch (const ErrorStop& stop) {
    // Set only on failure; the detail goes on a line of its own under the message.
    why = stop.message + "\n" + stop.detail;
    return std::nullopt;
  }
}

}  // namespace

// Opens the file, reads it over the built-in values while ReportWriter collects the lines, then
// adds the table. Each failure returns early with status 1 and its reason in error, and without a
// table.
CheckReport CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown) {
  CheckReport report;
  std::string why;
  std::optional<OpenedStartupFile> opened = OpenAsARun(fileSystem, name, why);
  if (!opened) {
    report.status = 1;
    report.error = "quelt: cannot read " + shown + ": " + why + "\n";
    return report;
  }
  // Taken before the opened file is moved into the reader; DataEnded needs it to count the bytes
  // after the mark.
  const auto size = static_cast<uint64_t>(opened->info().st_size);
  RunState state;
  // Must come before the reading, which changes only the values the file gives; the rest of the
  // table shows these.
  FillBuiltinAttributes(state);
  SystemClock clock;
  FileServices files(fileSystem, clock);
  report.text = shown + "\n";
  ReportWriter writer(report.text, size);
  try {
    ReadOpenedStartupFile(files, state, std::move(*opened), &writer);
  } catch (const ErrorStop& stop) {
    // A stop can leave the reader before its own close, so the file is closed here before either
    // return.
    files.CloseAll();
    report.status = 1;
    // Overflow is a finding about the file's contents and is shown as the error stop's own line;
    // any other stop means the reading itself failed.
    if (stop.message != message::kOverflow) {
      report.error = "quelt: cannot read " + shown + ": " + stop.message + "\n";
      return report;
    }
    report.error = stop.Line() + "\n" + stop.detail + "\n";
    return report;
  }
  report.text += Table(state);
  return report;
}

}  // namespace quelt
