// The two attribute editors. Each draws its screen, runs the menu's key loop
// and never returns: it ends with Esc (nothing written) or F10 (the start-up
// file written).
#pragma once

#include "driver/run.h"

namespace quelt {

[[noreturn]] void ColourAttributeEditor(Run& run);
[[noreturn]] void MonochromeAttributeEditor(Run& run);

}  // namespace quelt
