// The start-up sequence and the program's entry: title screen, built-in
// tables, the start-up file, the choice of display, the hand-off to the
// editor that suits it, and the end the editor asks for. An error stop
// unwinds back here.
#include <optional>
#include <string>
#include <string_view>

#include "console/file_probe.h"
#include "driver/endings.h"
#include "driver/run.h"
#include "screens/editors.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "startup_file/reader.h"

namespace quelt {

namespace {

constexpr std::string_view kMakersNotice = "(C) 2026 QUELT developers";
static_assert(kMakersNotice.size() == 25);

void ShowTitle(TextConsole& console) {
  console.SetColours(15, {}, 4);
  console.MoveCursor(10, 35);
  console.WriteLine("QUELT v2.0");
  console.MoveCursor(12, 27);
  console.WriteLine(kMakersNotice);
  console.MoveCursor(14, 18);
  console.WriteLine("This program creates or revises KORVANE.INI,");
  console.MoveCursor(15, 25);
  console.WriteLine("the start-up file for KORVANE.");
  console.SetColours(7);
  console.MoveCursor(20, 40, 1);
  console.WriteText("Press any key ...  ");
  console.ReadKeyChars(1);
}

void LoadTables(Run& run) {
  RunState& state = run.state;
  state.editMode = EditMode::kInsert;
  FillBuiltinAttributes(state);
  ReadStartupFileAtStart(run.files, state);
}

// Asked until the answer is y, Y, n or N; true for a multi-colour monitor.
bool AskMonitor(TextConsole& console) {
  for (;;) {
    console.MoveCursor(12, 2, 1);
    console.WriteText("Is your monitor multi-color? (y/n) ");
    const char answer = console.ReadKeyChars(1)[0];
    console.MoveCursor(1, 1, 1);
    console.ClearScreen();
    if (answer == 'N' || answer == 'n') return false;
    if (answer == 'Y' || answer == 'y') return true;
  }
}

EditorEnding ChooseEditor(TextConsole& console, RunState& state, const RunSettings& settings) {
  console.SetColours({}, {}, 0);
  console.ClearScreen();
  std::optional<DisplayKind> kind = DecideDisplayKind(settings.displayKind, console.Monochrome());
  if (kind == DisplayKind::kMonochromeAdapter) {
    state.displayKind = *kind;
    state.columnOffset = 19;
    return MonochromeAttributeEditor(console, state);
  }
  // A colour adapter: the monitor is asked about at 40 columns.
  console.SetTextMode();
  console.SetScreenWidth(40);
  state.columnOffset = 0;
  if (!kind) kind = DecideDisplayKind({}, false, AskMonitor(console));
  state.displayKind = *kind;
  if (*kind == DisplayKind::kSingleColourMonitor) return MonochromeAttributeEditor(console, state);
  return ColourAttributeEditor(console, state);
}

// The error stop's message on the screen: from a new line, then two line ends.
void ShowErrorStop(TextConsole& console, const ErrorStop& error) {
  if (console.CursorColumn() != 1) console.WriteLine("");
  console.WriteLine(error.Line());
  console.WriteLine("");
  console.MoveCursor({}, {}, 1);
}

}  // namespace

namespace {

void ReadAtStart(FileServices& files, RunState& state, std::optional<OpenedStartupFile>& opened, bool keepOpen) {
  opened.reset();
  int16_t status = kFileMissing;
  // The probe is given the name as a fixed-width field holds it: a blank
  // and a NUL after it, where the name ends.
  FileExists(files.fileSystem(), status, std::string(kStartupFileName) + std::string(" \0", 2));
  state.startupFileFound = status == kFileFound;
  if (!state.startupFileFound) return;
  // Found, vetted and opened once, as F10 and --check do.
  opened.emplace(OpenStartupFile(files.fileSystem(), kStartupFileName, state.directoryShown + kStartupFileName));
  ReadOpenedStartupFile(files, state, *opened, nullptr, keepOpen);
}

}  // namespace

void ReadStartupFileAtStart(FileServices& files, RunState& state) {
  std::optional<OpenedStartupFile> opened;
  ReadAtStart(files, state, opened, false);
}

void ReadStartupFileAtStart(FileServices& files, RunState& state, std::optional<OpenedStartupFile>& opened) {
  ReadAtStart(files, state, opened, true);
}

RunOutcome RunProgram(Run& run) {
  try {
    run.console.Start();
    ShowTitle(run.console);
    LoadTables(run);
    const EditorEnding ending = ChooseEditor(run.console, run.state, run.settings);
    const std::optional<ErrorStop> unfinished = EndRun(run, ending);
    const bool written = ending == EditorEnding::kWrite;
    if (!unfinished) return RunOutcome{0, written, {}, run.state.startupFileWritten};
    // The new file is in place, but not all that goes with it was done.
    ShowErrorStop(run.console, *unfinished);
    return RunOutcome{1, written, unfinished, run.state.startupFileWritten};
  } catch (const QuitRequest&) {
    run.files.CloseAll();
    run.console.EndProgram();
    return RunOutcome{0, false, {}, {}};
  } catch (const ErrorStop& error) {
    run.files.CloseAll();
    ShowErrorStop(run.console, error);
    return RunOutcome{1, false, error, {}};
  }
}

RunOutcome RunProgram(Machine& machine, FileSystem& fileSystem, RunSettings settings) {
  Run run(machine, fileSystem, settings);
  return RunProgram(run);
}

}  // namespace quelt
