// The start-up file's writer: the header, the edit mode, the display mark
// and one line for each item that differs from its built-in values, into
// KORVANE.XNI; the replace then gives it the start-up file's name.
#include "driver/startup_file_writer.h"

#include <string_view>

#include "driver/startup_file.h"
#include "driver/startup_file_replace.h"

namespace quelt {

namespace {

constexpr std::string_view kHeader = "KORVANE Start-up file created/revised ";

bool ItemChanged(const RunState& state, int item) {
  for (int kind = 1; kind <= kKinds; ++kind) {
    if (state.CurrentAttributes.at(kind, item) != state.DefaultAttributes.at(kind, item)) return true;
  }
  return false;
}

// "&C 15,15,30": the letter of the item, then its three values.
void WriteItemLine(FileServices& files, const RunState& state, int item) {
  const char letter[] = {'&', static_cast<char>('@' + item), ' ', '\0'};
  files.WriteFileText(kStartupFileNumber, letter);
  for (int kind = 1; kind < kKinds; ++kind) {
    files.WriteFileText(kStartupFileNumber, NumberText(state.CurrentAttributes.at(kind, item)));
    files.WriteFileText(kStartupFileNumber, ",");
  }
  files.WriteFileLine(kStartupFileNumber, NumberText(state.CurrentAttributes.at(kKinds, item)));
}

void WriteLines(FileServices& files, const RunState& state) {
  files.WriteFileText(kStartupFileNumber, kHeader);
  files.WriteFileLine(kStartupFileNumber, files.TodayDate());
  if (!state.EditDefault) files.WriteFileLine(kStartupFileNumber, "%E");
  if (state.DisplayKind == kMultiColourMonitor) files.WriteFileLine(kStartupFileNumber, "%C");
  for (int item = 1; item <= kItems; ++item) {
    if (ItemChanged(state, item)) WriteItemLine(files, state, item);
  }
}

// KORVANE.XNI complete, flushed to the disk and closed.
void WriteScratchFile(FileServices& files, const RunState& state) {
  AtStep(kCreateScratch, [&] { files.OpenOutput(kStartupFileNumber, kScratchFileName); });
  AtStep(kWriteScratch, [&] { WriteLines(files, state); });
  AtStep(kCloseScratch, [&] { files.CloseFile(kStartupFileNumber); });
}

}  // namespace

void WriteStartupFile(FileServices& files, const RunState& state) {
  const ScratchNameClaim claim(files.fileSystem());
  WriteScratchFile(files, state);
  ReplaceStartupFile(files.fileSystem(), state.StartupFileFound);
}

std::string NumberText(int16_t value) { return std::to_string(value); }

}  // namespace quelt
