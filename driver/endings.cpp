// The normal ends of a run. The colour editor's change from 40 to 80
// columns already clears the screen; after the monochrome editor Esc clears
// it itself. An error stop on the way unwinds past all of this.
#include "driver/endings.h"

#include "driver/startup_file_writer.h"

namespace quelt {

namespace {

void QuitWithoutWriting(Run& run) {
  run.console.SetScreenWidth(80);
  if (run.state.DisplayKind != kMultiColourMonitor) run.console.ClearScreen();
}

void WriteAndEnd(Run& run) {
  WriteStartupFile(run.files, run.state);
  run.console.SetScreenWidth(80);
  run.console.ClearScreen();
}

}  // namespace

void EndRun(Run& run, EditorEnding ending) {
  if (ending == EditorEnding::kWrite) {
    WriteAndEnd(run);
  } else {
    QuitWithoutWriting(run);
  }
  run.console.EndProgram();
}

}  // namespace quelt
