// The SGR sequence --check shows each display kind's attribute in: the PC
// palette on the ANSI one, bright foregrounds, the blink bit, and the
// monochrome renditions as the editors draw them.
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
      {DisplayKind::kMultiColourMonitor, 0x9F, "\x1b[0;97;44;5m"}, // bit 7: blink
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
      {DisplayKind::kMonochromeAdapter, 0x80, "\x1b[0;8;5m"},  // 0 on 0, blinking: hidden
      {DisplayKind::kMonochromeAdapter, 0x87, "\x1b[0;5m"},    // normal, blinking
      {DisplayKind::kSingleColourMonitor, 0x31, "\x1b[0m"},    // 1 on 3: neither underline nor reverse
      {DisplayKind::kSingleColourMonitor, 0x79, "\x1b[0;1m"},  // 9 on 7: bright, not reverse
  };
  for (const auto& [kind, attribute, sequence] : cases) {
    EXPECT_EQ(SampleRendition(kind, attribute), sequence) << WordsOf(kind).name << " " << attribute;
  }
}

}  // namespace
}  // namespace quelt
