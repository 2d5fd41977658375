// How --check shows a value in its own colours on a terminal: the attribute
// byte of a display kind as an SGR control sequence (ECMA-48), the way ls
// and grep colour their output. Plain SGR numbers, no terminfo: every
// terminal that takes colours takes these.
#pragma once

#include <cstdint>
#include <string>

#include "shared/display_kind.h"

namespace quelt {

// The SGR sequence that shows `attribute` as display kind `kind` shows it,
// starting from the terminal's normal rendition ("\x1b[0;...m").
//
// The multi-colour monitor: foreground bits 0-3, the PC's colour numbers
// turned into the terminal's (the PC counts blue as 1, ANSI as 4):
// 0-7 as 30-37, 8-15 as the bright 90-97; background bits 4-6 as 40-47;
// bit 7 as blink (5).
// The monochrome kinds, as their editors draw them: foreground 1 on
// background 0 underlined (4), foreground 0 on background 7 reversed (7),
// the intensity bit (foreground 8-15) bright (1), bit 7 blink (5), 0 on 0
// hidden (8); anything else the normal rendition.
std::string SampleRendition(DisplayKind kind, int16_t attribute);

// Back to the terminal's normal rendition.
constexpr const char* kNormalRendition = "\x1b[0m";

}  // namespace quelt
