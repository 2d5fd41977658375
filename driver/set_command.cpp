// The --set job: one reading, the changes worked out against it and told
// line by line, then F10's own write, or nothing at all.
#include "driver/set_command.h"

#include "console/file_services.h"
#include "console/printable_text.h"
#include "driver/run.h"
#include "driver/set_values.h"
#include "shared/defaults.h"
#include "console/today_date.h"
#include "startup_file/change.h"
#include "startup_file/common.h"
#include "startup_file/place.h"
#include "startup_file/unified_diff.h"
#include "startup_file/write_refusal.h"
#include "startup_file/writer.h"

namespace quelt {

namespace {

// Puts the job's values into the state as read; one change for each that
// differs.
std::vector<SetChange> Apply(const SetJob& job, RunState& state) {
  std::vector<SetChange> changes;
  for (const ItemValue& wanted : job.values) {
    int16_t& cell = state.currentAttributes.at(wanted.kind, wanted.item);
    if (cell == wanted.value) continue;
    changes.push_back({wanted.item, wanted.kind, cell, wanted.value});
    cell = wanted.value;
  }
  if (job.editMode && *job.editMode != state.editMode) {
    changes.push_back({std::nullopt, DisplayKind::kSingleColourMonitor, 0, 0, state.editMode, *job.editMode});
    state.editMode = *job.editMode;
  }
  return changes;
}

// "C multi-colour 31 -> 79 (15/1 -> 15/4)", "edit mode INSERT -> REPLACE";
// in a dry run "C multi-colour would change 31 -> 79 (15/1 -> 15/4)". The
// value in --set's words beside the number where the two differ.
std::string ChangeLine(const SetChange& change, bool dryRun) {
  const DisplayKind kind = change.kind;
  const std::string verb = dryRun ? "would change " : "";
  if (!change.item) {
    return std::string("edit mode ") + verb + WordsOf(change.fromMode).shown + " -> " + WordsOf(change.toMode).shown +
           "\n";
  }
  std::string line = std::string(1, change.item->letter()) + " " + WordsOf(kind).name + " " + verb +
                     std::to_string(change.from) + " -> " + std::to_string(change.to);
  const std::string from = ValueWord(kind, change.from);
  const std::string to = ValueWord(kind, change.to);
  if (from != std::to_string(change.from) || to != std::to_string(change.to)) line += " (" + from + " -> " + to + ")";
  return line + "\n";
}

void Failed(SetReport& report, const ErrorStop& stop) {
  report.status = 1;
  report.stop = stop;
  // Each line made printable on its own, so that no byte of a name in it
  // can end it and start another.
  report.error = PrintableText(stop.Line()) + "\n";
  if (!stop.detail.empty()) report.error += PrintableText(stop.detail) + "\n";
}

// The lines of the file read, read again through the descriptor the reading
// left open (the reader keeps no copy), which is then closed. Bytes changed
// in place since stop the job before anything is made.
std::vector<std::string> OldLines(OpenedStartupFile& opened, const RunState& state) {
  const StartupFileLocation& location = opened.location();
  const std::optional<std::string> bytes =
      BytesAsRead(*location.directory, opened.fd(), location.name, state, location.shown);
  location.directory->Close(opened.Release());
  if (!bytes) {
    RaiseError(ErrorCode::kFileAlreadyExists, StartupFilePlace(kChangedSinceRead),
               location.shown + ": changed since it was read; nothing written");
  }
  return StartupFileLines(*bytes);
}

// The file read holds the "%C" line that F10 on a multi-colour monitor
// writes (the reader does not take it: no run learns its kind from it).
bool HoldsDisplayMark(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    if (line.starts_with("%C")) return true;
  }
  return false;
}

}  // namespace

bool NeedsDisplayKind(const Options& options) {
  for (const Setting& setting : options.settings) {
    if (!setting.kind) return true;
  }
  return false;
}

std::string MakeSetJob(const Options& options, std::optional<DisplayKind> kind, SetJob& job) {
  job = SetJob{};
  job.kind = kind;
  job.editMode = options.editMode;
  job.dryRun = options.dryRun;
  job.directoryShown = options.directory.empty() || options.directory.ends_with('/') ? options.directory
                                                                                      : options.directory + "/";
  job.diff = options.diff;
  for (const Setting& setting : options.settings) {
    const DisplayKind on = setting.kind ? *setting.kind : kind.value();
    // A= under --display and KIND.A= of that same kind name one cell.
    for (const ItemValue& earlier : job.values) {
      if (earlier.item == setting.item && earlier.kind == on) return "item " + ItemShown(setting.item) + " is set twice";
    }
    std::string error;
    const auto value = AttributeFromText(on, setting.item, setting.value, error);
    if (!value) return error;
    job.values.push_back({setting.item, *value, on});
  }
  return "";
}

SetReport RunSetJob(FileSystem& fileSystem, const Clock& clock, const SetJob& job) {
  SetReport report;
  RunState state;
  // As F10 on that kind: the multi-colour monitor's write carries %C.
  state.displayKind = job.kind.value_or(DisplayKind::kSingleColourMonitor);
  state.directoryShown = job.directoryShown;
  FillBuiltinAttributes(state);
  FileServices files(fileSystem, clock);
  try {
    // The file is found once: read there, looked at there and written there.
    std::optional<OpenedStartupFile> opened;
    ReadStartupFileAtStart(files, state, opened);
    StartupFileLocation fresh;
    if (!opened) fresh = FindStartupFile(fileSystem, false, kStartupFileName, state.directoryShown + kStartupFileName);
    const StartupFileLocation& location = opened ? opened->location() : fresh;
    const std::vector<SetChange> changes = Apply(job, state);
    const bool created = !state.startupFileFound;
    if (changes.empty() && !created) {
      report.text = "unchanged\n";
      return report;
    }
    if (opened) report.before = OldLines(*opened, state);
    if (!job.kind && HoldsDisplayMark(report.before)) state.displayKind = DisplayKind::kMultiColourMonitor;
    report.after = WrittenLines(state, TodayDate(clock));
    // What can be known now is said now, before anything is made.
    if (const std::optional<ErrorStop> refusal = WriteRefusal(location, state)) {
      Failed(report, *refusal);
      return report;
    }
    std::optional<ErrorStop> unfinished;
    if (!job.dryRun) unfinished = WriteStartupFile(files, state, location);
    // The changes are in place also when a step after the exchange failed.
    report.created = created;
    report.changes = changes;
    report.changed = true;
    if (created) report.text = std::string(job.dryRun ? "would create " : "created ") + kStartupFileName + "\n";
    for (const SetChange& change : changes) report.text += ChangeLine(change, job.dryRun);
    if (unfinished) Failed(report, *unfinished);
  } catch (const ErrorStop& stop) {
    files.CloseAll();
    Failed(report, stop);
  }
  return report;
}

}  // namespace quelt
