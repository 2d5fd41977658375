// How the PC's attribute bytes and border colours look on a terminal: text
// attributes, a colour pair, and whether the character has to be hidden.
// Colour pairs are made on first use, through a callback, so the mapping
// itself does no terminal output.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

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
  // colour numbers; false when the terminal refuses.
  using MakePair = std::function<bool(short pair, short foreground, short background)>;

  // `colours` and `pairCount` are what the terminal offers. In monochrome
  // only attributes are used and no pair is made.
  Renditions(bool monochrome, int colours, int pairCount, MakePair makePair);

  // Attribute byte: foreground in bits 0-3, background in bits 4-6, blink in bit 7.
  Look ForAttribute(uint8_t attribute);
  // The border around the screen: blanks in the border colour.
  Look ForBorder(uint8_t border);

 private:
  static Look Monochrome(int foreground, int background, uint8_t blink);
  short Pair(short foreground, short background);

  MakePair makePair_;
  bool monochrome_;
  bool sixteen_;  // the terminal shows colours 8..15 as colours of their own
  short lastPair_;
  short nextPair_ = 1;  // pair 0 stays unused: it means the terminal's own colours
  std::array<std::array<short, 16>, 16> pairs_{};  // by foreground and background; 0: none yet
};

}  // namespace quelt
