// The PC palette on the 256-colour palette terminals share: the entries'
// RGB values, and the nearest entry to each PC colour, within 10 of it in
// every channel.
#include "platform/pc_palette.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace quelt {
namespace {

TEST(PcPaletteTest, TheSharedEntriesAreTheCubeAndTheGreys) {
  struct Case {
    int entry;
    Rgb rgb;
  };
  const Case cases[] = {
      {16, {0x00, 0x00, 0x00}}, {19, {0x00, 0x00, 0xAF}}, {130, {0xAF, 0x5F, 0x00}}, {145, {0xAF, 0xAF, 0xAF}},
      {231, {0xFF, 0xFF, 0xFF}}, {232, {0x08, 0x08, 0x08}}, {240, {0x58, 0x58, 0x58}}, {255, {0xEE, 0xEE, 0xEE}},
  };
  for (const Case& c : cases) EXPECT_EQ(SharedRgb(c.entry), c.rgb) << c.entry;
}

TEST(PcPaletteTest, EachPcColourHasASharedEntryWithinTenPerChannel) {
  for (int pc = 0; pc < 16; ++pc) {
    const Rgb want = kPcColours[static_cast<size_t>(pc)];
    const int entry = NearestShared(want);
    ASSERT_GE(entry, 16);
    ASSERT_LE(entry, 255);
    const Rgb got = SharedRgb(entry);
    EXPECT_LE(std::abs(got.red - want.red), 10) << pc;
    EXPECT_LE(std::abs(got.green - want.green), 10) << pc;
    EXPECT_LE(std::abs(got.blue - want.blue), 10) << pc;
  }
  // Between the cube and the ramp: 808080 is the ramp's 244, 5F5F5F the
  // cube's 59 (not the ramp's 585858 or 626262), 7F0000 the cube's 88
  // (870000, not 5F0000).
  EXPECT_EQ(NearestShared({0x80, 0x80, 0x80}), 244);
  EXPECT_EQ(NearestShared({0x5F, 0x5F, 0x5F}), 59);
  EXPECT_EQ(NearestShared({0x7F, 0x00, 0x00}), 88);
}

}  // namespace
}  // namespace quelt
