// The text report of quelt --check: the file's name, each line with the
// reader's verdict on it, the end mark, then the table and the edit mode, as
// lines for a sink.
#include "startup_file/text_report.h"

#include <cstdio>
#include <cstring>

#include "shared/run_state.h"

namespace quelt {

namespace {

// "kept" tells that the field left the earlier value in place. The number is shown just for a
// stored or an out-of-range field; an empty or absent one has none to show.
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
      // Leaves the switch for the return below it, which also gives the function a result should a
      // fate match no case.
      break;
  }
  return name + " not given, kept";
}

std::string ItemVerdict(const LineReport& report) {
  const Item item(report.item);
  std::string text = std::string("item ") + item.letter() + " (" + item.name() + "): ";
  for (const DisplayKind kind : kDisplayKinds) {
    // The separator goes before each kind but the monochrome adapter, so this relies on that kind
    // coming first in kDisplayKinds.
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

// The multi-colour value is also split into its low four bits and the rest: 30 gives " 30 = 14 on
// 1", as 30 % 16 is 14 and 30 / 16 is 1. The other kinds get the bare number, right-aligned in
// seven columns.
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
  // The opposite test to the one in Begin, so a file that goes through both calls is named once.
  if (!nameFirst_) sink_.Out(shown);
}

void TextCheckReport::LineRead(const LineReport& report) {
  ShowLine(report);
  // Eight blanks, the width of the number column ShowLine writes, put the verdict under the line's
  // own text.
  std::string verdict = "        " + Verdict(report);
  if (report.place.cut) verdict += " (cut at 255 characters: the rest of the line is read as a line of its own)";
  sink_.Out(verdict);
}

void TextCheckReport::LineStopsRun(const LineReport& report) {
  ShowLine(report);
  sink_.Out("        Overflow: a value here does not fit 16 bits; a run stops with this error before any editor");
}

void TextCheckReport::DataEnded(std::optional<EndMark> mark) {
  if (!mark) return;
  sink_.Out("        end-of-file mark (1Ah) at byte " + std::to_string(mark->offset) + ": the " +
            std::to_string(mark->bytesAfter) + " bytes after it are not read");
}

void TextCheckReport::ShowLine(const LineReport& report) {
  char number[32];
  std::snprintf(number, sizeof number, "%6lld  ", static_cast<long long>(report.place.number));
  std::string line = number;
  // Appended to the string, not formatted into the small buffer, so a long line is not cut here.
  line.append(report.text);
  sink_.Out(line);
}

// Each row: the letter, the name, then the three kinds' cells, each value
// marked as a sample of its attribute.
void TextCheckReport::Table(const RunState& state) {
  sink_.Out("");
  sink_.Out("Screen element                 Adapter  Single  Multi-colour");
  for (const Item item : kAllItems) {
    char head[48];
    // The width pads a short name but does not cut a long one; snprintf stops at the buffer's end.
    std::snprintf(head, sizeof head, "%c %-26s ", item.letter(), item.name());
    std::string row = head;
    Sample samples[kKinds];
    for (const DisplayKind kind : kDisplayKinds) {
      if (kind != DisplayKind::kMonochromeAdapter) row += kind == DisplayKind::kMultiColourMonitor ? "  " : " ";
      const int16_t value = state.currentAttributes.at(kind, item);
      const std::string cell = Cell(kind, value);
      // A cell holds at least one digit, so the search finds a position.
      const size_t blanks = cell.find_first_not_of(' ');
      // Taken before the cell is appended, while row.size() is still the cell's start. With 29
      // characters in the row and the cell "     15", the sample starts at 34 and is 2 long,
      // leaving the padding uncoloured.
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

int CheckStartupFile(FileSystem& fileSystem, const std::string& name, const std::string& shown, ReportSink& sink) {
  // Without nameFirst, the name comes from Opened. The report holds the sink by reference, for
  // this call alone.
  TextCheckReport report(sink);
  return CheckStartupFile(fileSystem, name, shown, report);
}

}  // namespace quelt
