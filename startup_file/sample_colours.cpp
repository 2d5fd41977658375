// SGR sequences for the attribute bytes of the three display kinds.
#include "startup_file/sample_colours.h"

namespace quelt {
namespace {

// The SGR parameters of PC colour `pc` as a foreground (30-37, bright
// 90-97, extended 38) or a background (40-47, extended 48).
std::string Colour(int pc, ColourDepth depth, bool foreground) {
  const int base = foreground ? 30 : 40;
  const Rgb rgb = kPcColours[static_cast<size_t>(pc)];
  switch (depth) {
    case ColourDepth::kShared:
      return std::to_string(base + 8) + ";5;" + std::to_string(NearestShared(rgb));
    case ColourDepth::kDirect:
      return std::to_string(base + 8) + ";2;" + std::to_string(rgb.red) + ";" + std::to_string(rgb.green) + ";" +
             std::to_string(rgb.blue);
    case ColourDepth::kEight:
    case ColourDepth::kSixteen:
      break;
  }
  const int ansi = AnsiColour(pc);
  return std::to_string(ansi < 8 ? base + ansi : base + 60 + ansi - 8);
}

}  // namespace

std::string SampleRendition(DisplayKind kind, int16_t attribute, ColourDepth depth) {
  const int foreground = attribute & 15;
  const int background = (attribute >> 4) & 7;
  std::string sequence = "\x1b[0";
  const auto add = [&sequence](const std::string& parameters) { sequence += ";" + parameters; };
  if (kind == DisplayKind::kMultiColourMonitor) {
    add(Colour(foreground, depth, true));
    add(Colour(background, depth, false));
  } else if (foreground == 0 && background == 0) {
    add("8");
  } else {
    if (foreground >= 8) add("1");
    if ((foreground & 7) == 1 && background == 0) add("4");
    if ((foreground & 7) == 0 && background == 7) add("7");
  }
  return sequence + "m";
}

}  // namespace quelt
