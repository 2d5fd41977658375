// The JSON answer of --set, its strings in the check report's ASCII form.
#include "driver/set_json.h"

#include "driver/set_values.h"
#include "startup_file/json_report.h"

namespace quelt {

namespace {

const char* Bool(bool value) { return value ? "true" : "false"; }

// An item's change: its letter, the kind, the attributes before and after
// and the same in the form --set takes; the edit mode's: "edit-mode", no
// kind, INSERT or REPLACE.
std::string Change(const SetChange& change) {
  const DisplayKind kind = change.kind;
  if (!change.item) {
    return std::string("{\"item\":\"edit-mode\",\"kind\":null,\"from\":\"") + WordsOf(change.fromMode).shown +
           "\",\"to\":\"" + WordsOf(change.toMode).shown + "\"}";
  }
  return "{\"item\":\"" + std::string(1, change.item->letter()) + "\",\"kind\":\"" +
         WordsOf(kind).key + "\",\"from\":" + std::to_string(change.from) + ",\"to\":" + std::to_string(change.to) +
         ",\"fromValue\":" + JsonString(ValueWord(kind, change.from)) +
         ",\"toValue\":" + JsonString(ValueWord(kind, change.to)) + "}";
}

std::string Error(const SetReport& report) {
  if (!report.stop) return "null";
  return "{\"message\":" + JsonString(report.stop->message()) + ",\"address\":\"" + report.stop->Address() +
         "\",\"detail\":" + (report.stop->detail.empty() ? "null" : JsonString(report.stop->detail)) + "}";
}

// Lines as one text, each ended by "\n".
std::string Text(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The file's lines before and after the change, for a diff; null when
// nothing changes.
std::string Diff(const SetReport& report) {
  if (!report.changed) return "null";
  return "{\"before\":" + JsonString(Text(report.before)) + ",\"after\":" + JsonString(Text(report.after)) + "}";
}

}  // namespace

std::string SetJson(const SetJob& job, const SetReport& report, const std::string& file) {
  std::string changes;
  for (const SetChange& change : report.changes) changes += (changes.empty() ? "" : ",") + Change(change);
  return "{\"file\":" + JsonString(file) + ",\"kind\":" + (job.kind ? "\"" + std::string(WordsOf(*job.kind).key) + "\"" : "null") +
         ",\"created\":" + Bool(report.created) + ",\"changed\":" + Bool(report.changed) + ",\"changes\":[" +
         changes + "],\"dryRun\":" + Bool(job.dryRun) + (job.diff ? ",\"diff\":" + Diff(report) : "") +
         ",\"error\":" + Error(report) + "}\n";
}

}  // namespace quelt
