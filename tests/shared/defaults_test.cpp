// The built-in attribute table.
#include "shared/defaults.h"

#include <gtest/gtest.h>

namespace quelt {
namespace {

TEST(Defaults, BuiltinTableDiffersBetweenKindsOneAndTwoOnlyForItemSeven) {
  RunState state;
  FillBuiltinAttributes(state);
  EXPECT_EQ(state.DefaultAttributes.at(3, 3), 78);
  EXPECT_EQ(state.DefaultAttributes.at(3, 1), 30);
  for (int item = 1; item <= kItems; ++item) {
    SCOPED_TRACE(item);
    EXPECT_EQ(state.DefaultAttributes.at(1, item) != state.DefaultAttributes.at(2, item), item == 7);
  }
  EXPECT_EQ(state.DefaultAttributes.at(1, 7), 1);
  EXPECT_EQ(state.DefaultAttributes.at(2, 7), 7);
}

}  // namespace
}  // namespace quelt
