// Renditions: the PC palette as terminal colours (the shared 256-colour
// entries, RGB values, or the terminal's own 16 or 8 with bright
// foregrounds as bold), monochrome as underline, reverse and bold, and
// stand-in pairs once the terminal's pairs run out.
#include "platform/terminal/renditions.h"

#include <algorithm>
#include <utility>

namespace quelt {
namespace {

// A direct-colour entry takes the numbers below 8, 16 or 256 (by entry) as
// palette entries: an RGB value below 256 (black, the PC's blue) is raised
// by one step of green, out of their reach.
constexpr int kLowestSureRgb = 0x100;

int DirectColour(Rgb colour) {
  const int value = colour.red << 16 | colour.green << 8 | colour.blue;
  return value < kLowestSureRgb ? value | kLowestSureRgb : value;
}

}  // namespace

Renditions::Renditions(bool monochrome, ColourDepth depth, int pairCount, MakePair makePair)
    : makePair_(std::move(makePair)),
      monochrome_(monochrome),
      depth_(depth),
      lastPair_(static_cast<short>(std::clamp(pairCount - 1, 0, 32767))) {
  for (int pc = 0; pc < 16; ++pc) {
    const Rgb rgb = kPcColours[static_cast<size_t>(pc)];
    int& colour = terminalColours_[static_cast<size_t>(pc)];
    switch (depth_) {
      case ColourDepth::kShared:
        colour = NearestShared(rgb);
        break;
      case ColourDepth::kDirect:
        colour = DirectColour(rgb);
        break;
      case ColourDepth::kEight:
      case ColourDepth::kSixteen:
        colour = AnsiColour(pc);
        break;
    }
  }
}

int Renditions::TerminalColour(int pc) const { return terminalColours_[static_cast<size_t>(pc & 15)]; }

Look Renditions::ForAttribute(uint8_t attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const uint8_t blink = (attribute & 0x80) != 0 ? rendition::kBlink : 0;
  if (monochrome_) return Monochrome(foreground, background, blink);
  Look look;
  look.attributes = blink;
  int drawn = foreground;
  if (depth_ == ColourDepth::kEight && foreground >= 8) {
    look.attributes |= rendition::kBold;
    drawn -= 8;
  }
  look.pair = Pair(drawn, background);
  // A stand-in pair shows a character that the true colours would hide.
  const bool hidden = drawn == background && (look.attributes & rendition::kBold) == 0;
  if (hidden && pairs_[static_cast<size_t>(drawn)][static_cast<size_t>(background)] != look.pair) look.blank = true;
  return look;
}

Look Renditions::ForBorder(uint8_t border) {
  if (monochrome_) return Look{};
  const int colour = depth_ == ColourDepth::kEight ? border & 7 : border & 15;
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

// Once the terminal's pairs run out, one with the same background stands in.
short Renditions::Pair(int foreground, int background) {
  short& pair = pairs_[static_cast<size_t>(foreground)][static_cast<size_t>(background)];
  if (pair != 0) return pair;
  if (nextPair_ <= lastPair_ && makePair_(nextPair_, TerminalColour(foreground), TerminalColour(background))) {
    pair = nextPair_++;
    return pair;
  }
  for (const auto& row : pairs_) {
    if (row[static_cast<size_t>(background)] != 0) return row[static_cast<size_t>(background)];
  }
  return 0;
}

}  // namespace quelt
