// SGR sequences for the attribute bytes of the three display kinds.
#include "startup_file/sample_colours.h"

#include <array>

#include "shared/run_state.h"

namespace quelt {
namespace {

// PC colour number 0-7 to the ANSI one.
constexpr std::array<int, 8> kAnsiColour{0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

std::string SampleRendition(DisplayKind kind, int16_t attribute) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  const bool blink = (attribute & 0x80) != 0;
  std::string sequence = "\x1b[0";
  const auto add = [&sequence](int number) { sequence += ";" + std::to_string(number); };
  if (kind == DisplayKind::kMultiColourMonitor) {
    add(foreground < 8 ? 30 + kAnsiColour[foreground] : 90 + kAnsiColour[foreground - 8]);
    add(40 + kAnsiColour[background]);
  } else if (foreground == 0 && background == 0) {
    add(8);
  } else {
    if (foreground >= 8) add(1);
    if ((foreground & 7) == 1 && background == 0) add(4);
    if ((foreground & 7) == 0 && background == 7) add(7);
  }
  if (blink) add(5);
  return sequence + "m";
}

}  // namespace quelt
