// The normal ends of a run. The colour editor's change from 40 to 80
// columns already clears the screen; after the monochrome editor Esc clears
// it itself. An error stop on the way unwinds past all of this; one that
// comes after the new file took its name ends the run as the others do, and
// is handed back to be told.
#include "driver/endings.h"

#include "startup_file/writer.h"

namespace quelt {

namespace {

void QuitWithoutWriting(Run& run) {
  run.console.SetScreenWidth(80);
  if (run.state.displayKind != DisplayKind::kMultiColourMonitor) run.console.ClearScreen();
}

std::optional<ErrorStop> WriteAndEnd(Run& run) {
  std::optional<ErrorStop> unfinished = WriteStartupFile(run.files, run.state);
  run.console.SetScreenWidth(80);
  run.console.ClearScreen();
  return unfinished;
}

}  // namespace

std::optional<ErrorStop> EndRun(Run& run, EditorEnding ending) {
  std::optional<ErrorStop> unfinished;
  if (ending == EditorEnding::kWrite) {
    unfinished = WriteAndEnd(run);
  } else {
    QuitWithoutWriting(run);
  }
  run.console.EndProgram();
  return unfinished;
}

}  // namespace quelt
