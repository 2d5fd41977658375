// Until the attribute editors exist, the hand-off ends the run as Esc does.
#include "driver/endings.h"
#include "screens/editors.h"

namespace quelt {

void ColourAttributeEditor(Run& run) {
  run.state.DisplayKind = kMultiColourMonitor;
  QuitWithoutWriting(run);
}

void MonochromeAttributeEditor(Run& run) { QuitWithoutWriting(run); }

}  // namespace quelt
