// The PC's 16-colour text palette, and the colour numbers a terminal shows
// it with: the terminal's own 8 or 16 colours, the entries of the
// 256-colour palette that every such terminal shares (the 6x6x6 cube and
// the grey ramp, which themes leave alone), or RGB values.
#pragma once

#include <array>
#include <cstdint>

namespace quelt {

struct Rgb {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;
  bool operator==(const Rgb&) const = default;
};

// PC colour 0..15 as the PC shows it: 0 black, 6 brown, 8 grey.
constexpr std::array<Rgb, 16> kPcColours{{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// How the PC colours are drawn on a terminal.
enum class ColourDepth : uint8_t {
  kEight,    // the terminal's colours 0-7; a bright foreground is 0-7 in bold
  kSixteen,  // the terminal's own 16 colours, as its theme has them
  kShared,   // the nearest of the 256-colour palette's entries 16-255
  kDirect,   // RGB values
};

// The depth for a terminal whose entry offers `colours` colours; with
// `ownPalette` the terminal's own colours, as its theme has them, wherever
// it has 16 or more. Terminals with 88 colours have a cube of their own,
// so they keep their 16 colours.
ColourDepth DepthFor(int colours, bool ownPalette);

// PC colour 0..15 in the terminal's own palette (ANSI order: the PC counts
// blue as 1, ANSI as 4).
int AnsiColour(int pc);

// The 256-colour palette's entry 16..255 nearest to `colour` by squared RGB
// distance; a tie goes to the lower entry.
int NearestShared(Rgb colour);

// The RGB value of entry 16..255 of the 256-colour palette.
Rgb SharedRgb(int entry);

}  // namespace quelt
