// Esc at a menu. The colour editor's change from 40 to 80 columns already
// clears the screen; the monochrome editor clears it itself.
#include "driver/endings.h"

namespace quelt {

void QuitWithoutWriting(Run& run) {
  run.console.SetScreenWidth(80);
  if (run.state.DisplayKind != kMultiColourMonitor) run.console.ClearScreen();
  run.console.EndProgram();
}

}  // namespace quelt
