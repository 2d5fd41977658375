// The JSON form of the --check report. Each document is
//   {"file":..., "size":..., "lines":[...], "endMark":..., "table":...,
//    "editMode":..., "error":...}
// and its lines are written as they are read; doc/quelt.1 describes each
// member.
#include "startup_file/json_report.h"

#include <cstring>

#include "console/printable_text.h"

namespace quelt {
namespace {

// The line that stops a run has no kind here: LineStopsRun passes its own fate, "overflow". kOther
// shares the return after the switch, so a value outside the named kinds also yields a word.
const char* LineFate(LineKind kind) {
  switch (kind) {
    case LineKind::kHeader:
      return "header";
    case LineKind::kEditMode:
      return "edit-mode";
    case LineKind::kItem:
      return "item";
    case LineKind::kShort:
      return "short";
    case LineKind::kUnknownLetter:
      return "unknown-letter";
    case LineKind::kOther:
      break;
  }
  return "other";
}

// Only a stored or out-of-range field carries a number; for an empty or absent one the "value"
// member is left out rather than written as 0, which could pass for a real attribute.
std::string Field(const FieldReport& field) {
  switch (field.fate) {
    case FieldFate::kStored:
      return "{\"fate\":\"stored\",\"value\":" + std::to_string(field.value) + "}";
    case FieldFate::kEmpty:
      return "{\"fate\":\"empty\"}";
    case FieldFate::kOutOfRange:
      return "{\"fate\":\"out-of-range\",\"value\":" + std::to_string(field.value) + "}";
    case FieldFate::kAbsent:
      break;
  }
  return "{\"fate\":\"absent\"}";
}

std::string ItemFields(Item item) {
  return ",\"item\":\"" + std::string(1, item.letter()) + "\",\"element\":" + JsonString(item.name());
}

// Called for kItem lines alone, since report.item must name a screen item. The text begins with a
// comma because Line appends it inside an object that already has members.
std::string ItemFields(const LineReport& report) {
  std::string text = ItemFields(Item(report.item)) + ",\"fields\":{";
  for (const DisplayKind kind : kDisplayKinds) {
    // Relies on kMonochromeAdapter coming first in kDisplayKinds; in another order a comma would
    // follow the opening brace.
    if (kind != DisplayKind::kMonochromeAdapter) text += ",";
    text += std::string("\"") + WordsOf(kind).key + "\":" + Field(report.fields[KindIndex(kind)]);
  }
  return text + "},\"moreFields\":" + (report.moreFields ? "true" : "false");
}

}  // namespace

std::string JsonString(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string text = "\"";
  for (const char ch : bytes) {
    // Where char is signed, a byte above 7Fh would be negative, and its shifted value could not
    // index kHex.
    const auto byte = static_cast<unsigned char>(ch);
    if (byte == '"' || byte == '\\') {
      text += '\\';
      text += ch;
    } else if (byte >= 0x20 && byte < 0x7f) {
      text += ch;
    } else {
      text += "\\u00";
      text += kHex[byte >> 4];
      text += kHex[byte & 15];
    }
  }
  return text + "\"";
}

// A new document: what the last one learnt is forgotten.
void JsonCheckReport::Begin(std::string_view shown) {
  opened_ = false;
  firstLine_ = true;
  endMark_ = "null";
  stopLine_.reset();
  // The object stays open here; Table or EndWithError closes it.
  out_.Put("{\"file\":" + JsonString(shown));
}

void JsonCheckReport::Opened(std::string_view shown, uint64_t size) {
  (void)shown;
  opened_ = true;
  out_.Put(",\"size\":" + std::to_string(size) + ",\"lines\":[");
}

// `more` goes in as it stands, so it must be empty or start with a comma.
void JsonCheckReport::Line(const LineReport& report, const std::string& fate, const std::string& more) {
  out_.Put(std::string(firstLine_ ? "" : ",") + "{\"number\":" + std::to_string(report.place.number) +
      ",\"text\":" + JsonString(report.text) + ",\"fate\":\"" + fate + "\"" + more +
      ",\"cut\":" + (report.place.cut ? "true" : "false") + "}");
  firstLine_ = false;
}

void JsonCheckReport::LineRead(const LineReport& report) {
  Line(report, LineFate(report.kind), report.kind == LineKind::kItem ? ItemFields(report) : "");
}

void JsonCheckReport::LineStopsRun(const LineReport& report) {
  // Kept for Stopped, which gives it as the error's "line".
  stopLine_ = report.place.number;
  Line(report, "overflow", "");
}

void JsonCheckReport::DataEnded(std::optional<EndMark> mark) {
  if (!mark) return;
  // Held back, not written: the "lines" array is still open until EndLines closes it.
  endMark_ = "{\"offset\":" + std::to_string(mark->offset) + ",\"bytesAfter\":" + std::to_string(mark->bytesAfter) +
             "}";
}

void JsonCheckReport::EndLines() {
  // A file that failed before Opened has neither member yet, so both are supplied and each
  // document keeps the same set.
  out_.Put(opened_ ? "]" : ",\"size\":null,\"lines\":[]");
  out_.Put(",\"endMark\":" + endMark_);
}

void JsonCheckReport::Table(const RunState& state) {
  EndLines();
  out_.Put(",\"table\":{");
  for (const Item item : kAllItems) {
    // The colours are the two base-16 digits of the attribute: 30 gives foreground 14 and
    // background 1.
    const int16_t multi = state.currentAttributes.at(DisplayKind::kMultiColourMonitor, item);
    out_.Put(std::string(item.number() > 1 ? "," : "") + "\"" + item.letter() +
        "\":{\"element\":" + JsonString(item.name()) +
        ",\"" + WordsOf(DisplayKind::kMonochromeAdapter).key + "\":" +
        std::to_string(state.currentAttributes.at(DisplayKind::kMonochromeAdapter, item)) + ",\"" +
        WordsOf(DisplayKind::kSingleColourMonitor).key + "\":" +
        std::to_string(state.currentAttributes.at(DisplayKind::kSingleColourMonitor, item)) + ",\"" +
        WordsOf(DisplayKind::kMultiColourMonitor).key + "\":{\"attribute\":" + std::to_string(multi) + ",\"foreground\":" + std::to_string(multi % 16) +
        ",\"background\":" + std::to_string(multi / 16) + "}}");
  }
  out_.Put(std::string("},\"editMode\":\"") + WordsOf(state.editMode).shown + "\",\"error\":null}\n");
}

// The document's end for a file that would stop a run or cannot be read:
// no table, the error; and the error on standard error, as text.
void JsonCheckReport::EndWithError(const std::string& error) {
  EndLines();
  out_.Put(",\"table\":null,\"editMode\":null,\"error\":" + error + "}\n");
  // Flushed before the callers write to error_, so that where both streams share a terminal the
  // document comes ahead of the message.
  out_.Flush();
}

void JsonCheckReport::Complain(const std::string& line) {
  // The newline is added after PrintableText, which therefore sees only the message.
  std::fputs((PrintableText(line) + "\n").c_str(), error_);
}

void JsonCheckReport::Stopped(const ErrorStop& stop) {
  // "line" is null when no line stopped the run, as when the open or a read failed.
  EndWithError("{\"message\":" + JsonString(stop.message()) + ",\"address\":\"" + stop.Address() + "\",\"line\":" +
               (stopLine_ ? std::to_string(*stopLine_) : "null") +
               ",\"detail\":" + (stop.detail.empty() ? "null" : JsonString(stop.detail)) + "}");
  Complain("quelt: " + stop.Line());
  if (!stop.detail.empty()) Complain("quelt: " + stop.detail);
}

// Writes only the end of a document, so Begin must have come first; with Opened never called, the
// size is null and the lines are empty.
void JsonCheckReport::DirectoryRefused(std::string_view shown, int error) {
  const std::string detail = std::string(shown) + ": " + std::strerror(error);
  EndWithError("{\"message\":\"cannot read\",\"address\":null,\"line\":null,\"detail\":" + JsonString(detail) + "}");
  Complain("quelt: cannot read " + detail);
}

}  // namespace quelt
