// The SGR sequence --check shows each display kind's attribute in: the PC
// palette on the ANSI one, on the shared 256-colour entries and as RGB,
// bright foregrounds, and every kind as its editor draws the sample (bit 7
// does not blink there).
#include "startup_file/sample_colours.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "shared/run_state.h"

namespace quelt {
namespace {

TEST(SampleColours, EachAttributeAsItsKindShowsIt) {
  const std::tuple<DisplayKind, int16_t, std::string> cases[] = {
      // Multi-colour: foreground and background, the PC's blue (1) is ANSI 4,
      // its red (4) ANSI 1, brown (6) ANSI 3 (yellow); 8-15 the bright 90-97.
      {DisplayKind::kMultiColourMonitor, 0x07, "\x1b[0;37;40m"},
      {DisplayKind::kMultiColourMonitor, 0x1F, "\x1b[0;97;44m"},   // 15 on 1: bright white on blue
      {DisplayKind::kMultiColourMonitor, 0x1E, "\x1b[0;93;44m"},   // 14 on 1: yellow on blue
      {DisplayKind::kMultiColourMonitor, 0x4E, "\x1b[0;93;41m"},   // 14 on 4: yellow on red
      {DisplayKind::kMultiColourMonitor, 0x67, "\x1b[0;37;43m"},   // 7 on 6: grey on brown
      {DisplayKind::kMultiColourMonitor, 0x58, "\x1b[0;90;45m"},   // 8 on 5: dark grey on magenta
      {DisplayKind::kMultiColourMonitor, 0x70, "\x1b[0;30;47m"},   // 0 on 7
      {DisplayKind::kMultiColourMonitor, 0x23, "\x1b[0;36;42m"},   // 3 on 2: cyan on green
      {DisplayKind::kMultiColourMonitor, 0x0C, "\x1b[0;91;40m"},   // 12: bright red
      {DisplayKind::kMultiColourMonitor, 0x09, "\x1b[0;94;40m"},   // 9: bright blue
      {DisplayKind::kMultiColourMonitor, 0x9F, "\x1b[0;97;44m"},   // bit 7: the editor shows 15 on 9 as 15 on 1
      // The monochrome kinds: the renditions of the adapter's list.
      {DisplayKind::kMonochromeAdapter, 1, "\x1b[0;4m"},      // underline
      {DisplayKind::kMonochromeAdapter, 7, "\x1b[0m"},        // normal
      {DisplayKind::kMonochromeAdapter, 9, "\x1b[0;1;4m"},    // bright underline
      {DisplayKind::kMonochromeAdapter, 15, "\x1b[0;1m"},     // bright
      {DisplayKind::kMonochromeAdapter, 112, "\x1b[0;7m"},    // reverse
      {DisplayKind::kMonochromeAdapter, 120, "\x1b[0;1;7m"},  // bright reverse
      {DisplayKind::kSingleColourMonitor, 112, "\x1b[0;7m"},
      {DisplayKind::kSingleColourMonitor, 15, "\x1b[0;1m"},
      // Values the reader takes that no editor offers.
      // Bit 7 set: the editors draw 128 and up without blink, as the value
      // less 128 (129 as 1, underlined).
      {DisplayKind::kMonochromeAdapter, 0x80, "\x1b[0;8m"},
      {DisplayKind::kMonochromeAdapter, 0x81, "\x1b[0;4m"},
      {DisplayKind::kMonochromeAdapter, 0x87, "\x1b[0m"},
      {DisplayKind::kSingleColourMonitor, 0xF8, "\x1b[0;1;7m"},
      {DisplayKind::kSingleColourMonitor, 0x31, "\x1b[0m"},    // 1 on 3: neither underline nor reverse
      {DisplayKind::kSingleColourMonitor, 0x79, "\x1b[0;1m"},  // 9 on 7: bright, not reverse
  };
  for (const auto& [kind, attribute, sequence] : cases) {
    EXPECT_EQ(SampleRendition(kind, attribute), sequence) << WordsOf(kind).name << " " << attribute;
    EXPECT_EQ(SampleRendition(kind, attribute, ColourDepth::kEight), sequence) << WordsOf(kind).name << " " << attribute;
  }
}

// With 256 colours the shared entries nearest to the PC's, in direct colour
// the PC's values; the monochrome kinds have no colours to change.
TEST(SampleColours, ThePcColoursOnDeeperTerminals) {
  const std::tuple<DisplayKind, int16_t, ColourDepth, std::string> cases[] = {
      {DisplayKind::kMultiColourMonitor, 0x67, ColourDepth::kShared, "\x1b[0;38;5;248;48;5;130m"},
      {DisplayKind::kMultiColourMonitor, 0x1E, ColourDepth::kShared, "\x1b[0;38;5;227;48;5;19m"},
      {DisplayKind::kMultiColourMonitor, 0x08, ColourDepth::kShared, "\x1b[0;38;5;240;48;5;16m"},
      {DisplayKind::kMultiColourMonitor, 0xCF, ColourDepth::kShared, "\x1b[0;38;5;231;48;5;124m"},
      {DisplayKind::kMultiColourMonitor, 0x67, ColourDepth::kDirect, "\x1b[0;38;2;170;170;170;48;2;170;85;0m"},
      {DisplayKind::kMultiColourMonitor, 0x10, ColourDepth::kDirect, "\x1b[0;38;2;0;0;0;48;2;0;0;170m"},
      {DisplayKind::kMonochromeAdapter, 9, ColourDepth::kShared, "\x1b[0;1;4m"},
      {DisplayKind::kSingleColourMonitor, 112, ColourDepth::kDirect, "\x1b[0;7m"},
  };
  for (const auto& [kind, attribute, depth, sequence] : cases) {
    EXPECT_EQ(SampleRendition(kind, attribute, depth), sequence) << WordsOf(kind).name << " " << attribute;
  }
}

}  // namespace
}  // namespace quelt
