// The items' letters, both ways, and their names in menu order.
#include "shared/item.h"

#include <gtest/gtest.h>

#include <string>

namespace quelt {
namespace {

TEST(Item, EachLetterNamesItsItemAndNoOtherByteDoes) {
  std::string letters;
  for (const Item item : kAllItems) {
    letters += item.letter();
    EXPECT_EQ(ItemLettered(item.letter()), item);
  }
  EXPECT_EQ(letters, "ABCDEFGH");
  for (const char other : {'@', 'I', 'a', 'h', '1', '\0', '\xC1'}) EXPECT_FALSE(ItemLettered(other)) << int(other);
  EXPECT_STREQ(Item(1).name(), "Display utility: screen");
  EXPECT_STREQ(Item(8).name(), "Output window");
}

}  // namespace
}  // namespace quelt
