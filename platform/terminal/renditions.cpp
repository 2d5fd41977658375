// Renditions: the PC palette on terminal colours, bright foregrounds as bold
// where the terminal has eight colours, monochrome as underline, reverse and
// bold, and stand-in pairs once the terminal's pairs run out.
#include "platform/terminal/renditions.h"

#include <algorithm>
#include <utility>

namespace quelt {
namespace {

// PC colour number to the terminal palette (the PC counts blue as 1, ANSI as 4).
constexpr std::array<short, 16> kPalette{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

}  // namespace

Renditions::Renditions(bool monochrome, int colours, int pairCount, MakePair makePair)
    : makePair_(std::move(makePair)),
      monochrome_(monochrome),
      // A direct-colour terminal takes numbers above 7 as RGB values.
      sixteen_(colours >= 16 && colours <= 256),
      lastPair_(static_cast<short>(std::clamp(pairCount - 1, 0, 32767))) {}

Look Renditions::ForAttribute(uint8_t attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const uint8_t blink = (attribute & 0x80) != 0 ? rendition::kBlink : 0;
  if (monochrome_) return Monochrome(foreground, background, blink);
  Look look;
  look.attributes = blink;
  short terminalForeground = kPalette[foreground];
  if (!sixteen_ && foreground >= 8) {
    look.attributes |= rendition::kBold;
    terminalForeground = kPalette[foreground - 8];
  }
  const short terminalBackground = kPalette[background];
  look.pair = Pair(terminalForeground, terminalBackground);
  // A stand-in pair shows a character that the true colours would hide.
  const bool hidden = terminalForeground == terminalBackground && (look.attributes & rendition::kBold) == 0;
  if (hidden && pairs_[terminalForeground][terminalBackground] != look.pair) look.blank = true;
  return look;
}

Look Renditions::ForBorder(uint8_t border) {
  if (monochrome_) return Look{};
  const short colour = kPalette[sixteen_ ? border & 15 : border & 7];
  return Look{0, Pair(colour, colour), true};
}

Look Renditions::Monochrome(int foreground, int background, uint8_t blink) {
  if (foreground == 0 && background == 0) return Look{0, 0, true};
  Look look;
  look.attributes = blink;
  if ((foreground & 7) == 1 && background == 0) look.attributes |= rendition::kUnderline;
  if ((foreground & 7) == 0 && background == 7) look.attributes |= rendition::kReverse;
  if (foreground >= 8) look.attributes |= rendition::kBold;
  return look;
}

// The pair for terminal colours fg on bg; once the terminal's pairs run
// out, one with the same background stands in.
short Renditions::Pair(short foreground, short background) {
  short& pair = pairs_[foreground][background];
  if (pair != 0) return pair;
  if (nextPair_ <= lastPair_ && makePair_(nextPair_, foreground, background)) {
    pair = nextPair_++;
    return pair;
  }
  for (const auto& row : pairs_) {
    if (row[background] != 0) return row[background];
  }
  return 0;
}

}  // namespace quelt
