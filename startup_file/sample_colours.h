// How --check shows a value in its own colours on a terminal: the attribute
// byte of a display kind as an SGR control sequence (ECMA-48), the way ls
// and grep colour their output. Plain SGR numbers, no terminfo: every
// terminal that takes colours takes these.
#pragma once

#include <cstdint>
#include <string>

#include "platform/pc_palette.h"
#include "shared/display_kind.h"

namespace quelt {

// The SGR sequence that shows `attribute` as the editor of display kind
// `kind` draws its sample, starting from the terminal's normal rendition
// ("\x1b[0;...m"). The editors draw a value's sample from its foreground
// (bits 0-3) and its background (bits 4-6): bit 7 does not blink there, so
// it does not here either.
//
// The multi-colour monitor: the PC colours as `depth` has them. In 16 (or
// 8) colours the PC's colour numbers turned into the terminal's (the PC
// counts blue as 1, ANSI as 4): foreground 0-7 as 30-37, 8-15 as the
// bright 90-97, background 40-47. With 256 colours the shared entries
// nearest to the PC's (38;5;N and 48;5;N), in direct colour the PC's RGB
// values (38;2;R;G;B and 48;2;R;G;B).
// The monochrome kinds: foreground 1 on background 0 underlined (4),
// foreground 0 on background 7 reversed (7), the intensity bit
// (foreground 8-15) bright (1), 0 on 0 hidden (8); anything else the
// normal rendition.
std::string SampleRendition(DisplayKind kind, int16_t attribute, ColourDepth depth = ColourDepth::kSixteen);

// Back to the terminal's normal rendition.
constexpr const char* kNormalRendition = "\x1b[0m";

}  // namespace quelt
