// The PC palette and the 256-colour palette that terminals share: its
// entries 16..231 the cube of the levels 00 5f 87 af d7 ff, 232..255 the
// greys 08, 12 .. ee.
#include "platform/pc_palette.h"

#include <cstddef>

namespace quelt {
namespace {

constexpr std::array<int, 16> kAnsi{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr std::array<uint8_t, 6> kCubeLevels{0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// The 88-colour entries (rxvt-88color and the like) and fewer than 256 keep
// the 16 colours; 2^24 colours are ncurses' direct-colour entries.
constexpr int kSharedColours = 256;
constexpr int kDirectColours = 1 << 24;

int DistanceSquared(Rgb a, Rgb b) {
  const int red = a.red - b.red;
  const int green = a.green - b.green;
  const int blue = a.blue - b.blue;
  return red * red + green * green + blue * blue;
}

}  // namespace

ColourDepth DepthFor(int colours, bool ownPalette) {
  if (colours < 16) return ColourDepth::kEight;
  if (colours < kSharedColours) return ColourDepth::kSixteen;
  if (ownPalette) {
    // A direct-colour entry takes numbers from 8 (or 16, or 256) up as RGB
    // values: its own palette is sure for 0-7 alone.
    return colours >= kDirectColours ? ColourDepth::kEight : ColourDepth::kSixteen;
  }
  return colours >= kDirectColours ? ColourDepth::kDirect : ColourDepth::kShared;
}

int AnsiColour(int pc) { return kAnsi[static_cast<std::size_t>(pc & 15)]; }

Rgb SharedRgb(int entry) {
  if (entry >= 232) {
    const auto grey = static_cast<uint8_t>(8 + 10 * (entry - 232));
    return {grey, grey, grey};
  }
  const int cube = entry - 16;
  return {kCubeLevels[static_cast<std::size_t>(cube / 36)], kCubeLevels[static_cast<std::size_t>(cube / 6 % 6)],
          kCubeLevels[static_cast<std::size_t>(cube % 6)]};
}

int NearestShared(Rgb colour) {
  int nearest = 16;
  int best = DistanceSquared(colour, SharedRgb(16));
  for (int entry = 17; entry < 256; ++entry) {
    const int distance = DistanceSquared(colour, SharedRgb(entry));
    if (distance < best) {
      best = distance;
      nearest = entry;
    }
  }
  return nearest;
}

}  // namespace quelt
