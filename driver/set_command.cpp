// The --set job: one reading, the changes worked out against it and told
// line by line, then F10's own write, or nothing at all.
#include "driver/set_command.h"

#include "console/file_services.h"
#include "driver/run.h"
#include "driver/set_values.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "startup_file/writer.h"

namespace quelt {

namespace {

const char* ModeName(bool insert) { return insert ? "INSERT" : "REPLACE"; }

// Puts the job's values into the state as read; one line for each that
// differs.
std::string Apply(const SetJob& job, RunState& state) {
  std::string changes;
  for (const ItemValue& wanted : job.values) {
    int16_t& cell = state.CurrentAttributes.at(job.kind, wanted.item);
    if (cell == wanted.value) continue;
    changes += std::string(1, static_cast<char>('@' + wanted.item)) + " " + kDisplayKindNames.at(job.kind - 1) + " " +
               std::to_string(cell) + " -> " + std::to_string(wanted.value) + "\n";
    cell = wanted.value;
  }
  if (job.editDefault && *job.editDefault != state.EditDefault) {
    changes += std::string("edit mode ") + ModeName(state.EditDefault) + " -> " + ModeName(*job.editDefault) + "\n";
    state.EditDefault = *job.editDefault;
  }
  return changes;
}

void Failed(SetReport& report, const ErrorStop& stop) {
  report.status = 1;
  report.error = stop.Line() + "\n";
  if (!stop.detail.empty()) report.error += stop.detail + "\n";
}

}  // namespace

std::string MakeSetJob(const Options& options, int16_t kind, SetJob& job) {
  job = SetJob{};
  job.kind = kind;
  job.editDefault = options.editDefault;
  job.dryRun = options.dryRun;
  for (const Setting& setting : options.settings) {
    std::string error;
    const auto value = AttributeFromText(kind, setting.item, setting.value, error);
    if (!value) return error;
    job.values.push_back({setting.item, *value});
  }
  return "";
}

SetReport RunSetJob(FileSystem& fileSystem, const Clock& clock, const SetJob& job) {
  SetReport report;
  RunState state;
  // As F10 on that kind: the multi-colour monitor's write carries %C.
  state.DisplayKind = job.kind;
  FillBuiltinAttributes(state);
  FileServices files(fileSystem, clock);
  try {
    ReadStartupFileAtStart(files, state);
    std::string changes = Apply(job, state);
    if (!state.StartupFileFound) changes = std::string("created ") + kStartupFileName + "\n" + changes;
    if (changes.empty()) {
      report.text = "unchanged\n";
      return report;
    }
    std::optional<ErrorStop> unfinished;
    if (!job.dryRun) unfinished = WriteStartupFile(files, state);
    // The changes are in place also when a step after the exchange failed.
    report.text = changes;
    if (unfinished) Failed(report, *unfinished);
  } catch (const ErrorStop& stop) {
    files.CloseAll();
    Failed(report, stop);
  }
  return report;
}

}  // namespace quelt
