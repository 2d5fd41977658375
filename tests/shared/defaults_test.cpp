// The built-in attribute table.
#include "shared/defaults.h"

#include <gtest/gtest.h>

#include "shared/legal_values.h"

namespace quelt {
namespace {

TEST(Defaults, BuiltinTableDiffersBetweenKindsOneAndTwoOnlyForItemSeven) {
  RunState state;
  FillBuiltinAttributes(state);
  EXPECT_EQ(state.defaultAttributes.at(DisplayKind::kMultiColourMonitor, 3), 78);
  EXPECT_EQ(state.defaultAttributes.at(DisplayKind::kMultiColourMonitor, 1), 30);
  for (int item = 1; item <= kItems; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(state.defaultAttributes.at(DisplayKind::kMonochromeAdapter, item) != state.defaultAttributes.at(DisplayKind::kSingleColourMonitor, item), item == 7);
  }
  EXPECT_EQ(state.defaultAttributes.at(DisplayKind::kMonochromeAdapter, 7), 1);
  EXPECT_EQ(state.defaultAttributes.at(DisplayKind::kSingleColourMonitor, 7), 7);
}

// Every built-in value is one its kind's editor would take: Esc in a field
// puts it back, so a value outside the editor's rules could never be typed
// again once changed.
TEST(Defaults, EveryBuiltinValueIsOneItsEditorTakes) {
  RunState state;
  FillBuiltinAttributes(state);
  for (int item = 1; item <= kItems; ++item) {
    SCOPED_TRACE(item);
    EXPECT_TRUE(LegalRendition(DisplayKind::kMonochromeAdapter, state.defaultAttributes.at(DisplayKind::kMonochromeAdapter, item)));
    EXPECT_TRUE(LegalRendition(DisplayKind::kSingleColourMonitor, state.defaultAttributes.at(DisplayKind::kSingleColourMonitor, item)));
    const int16_t colour = state.defaultAttributes.at(DisplayKind::kMultiColourMonitor, item);
    const auto foreground = static_cast<int16_t>(colour % 16);
    const auto background = static_cast<int16_t>(colour / 16);
    EXPECT_TRUE(LegalColourPair(foreground, background)) << colour;
    EXPECT_EQ(ColourAttribute(foreground, background), colour);
  }
}

}  // namespace
}  // namespace quelt
