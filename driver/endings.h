// The ways a normal run ends from an editor's menu.
#pragma once

#include "driver/run.h"

namespace quelt {

// Esc at a menu: nothing is written, the start-up file is left as it was.
[[noreturn]] void QuitWithoutWriting(Run& run);

}  // namespace quelt
