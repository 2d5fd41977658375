// How the PC's attribute bytes and border colours look on a terminal: text
// attributes, a colour pair, and whether the character has to be hidden.
// The PC colours become terminal colours by the depth (pc_palette.h): on a
// terminal with 256 colours the shared entries nearest to the PC's, so that
// brown is brown whatever the theme. Colour pairs are made on first use,
// through a callback, so the mapping itself does no terminal output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "platform/pc_palette.h"

namespace quelt {

// Text attributes of a look, as bits.
namespace rendition {
constexpr uint8_t kBold = 1;
constexpr uint8_t kBlink = 2;
constexpr uint8_t kUnderline = 4;
constexpr uint8_t kReverse = 8;
}  // namespace rendition

struct Look {
  uint8_t attributes = 0;  // rendition:: bits
  short pair = 0;          // 0: the terminal's own colours
  bool blank = false;      // a blank shows, whatever the character
  bool operator==(const Look&) const = default;
};

class Renditions {
 public:
  // Defines colour pair `pair` as `foreground` on `background`, in terminal
  // colour numbers (RGB values in direct colour); false when the terminal
  // refuses.
  using MakePair = std::function<bool(short pair, int foreground, int background)>;

  // `depth` and `pairCount` are what the terminal offers. In monochrome
  // only attributes are used and no pair is made.
  Renditions(bool monochrome, ColourDepth depth, int pairCount, MakePair makePair);

  // The terminal colour number that PC colour `pc` (0..15) is drawn with.
  int TerminalColour(int pc) const;

  // Attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
  Look ForAttribute(uint8_t attribute);
  // The border around the screen: blanks in the border colour.
  Look ForBorder(uint8_t border);

 private:
  static Look Monochrome(int foreground, int background, uint8_t blink);
  // The pair for PC colours `foreground` on `background` as drawn (on eight
  // colours a bright foreground is its dark one, in bold).
  short Pair(int foreground, int background);

  MakePair makePair_;
  bool monochrome_;
  ColourDepth depth_;
  std::array<int, 16> terminalColours_{};  // by PC colour
  short lastPair_;
  short nextPair_ = 1;  // pair 0 stays unused: it means the terminal's own colours
  std::array<std::array<short, 16>, 16> pairs_{};  // by PC foreground and background as drawn; 0: none yet
};

}  // namespace quelt
