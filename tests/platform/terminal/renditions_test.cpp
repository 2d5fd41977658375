// Renditions: attribute bytes and border colours as terminal colours and
// attributes, on colour terminals of each depth and in monochrome, with the
// colour pairs they make, the pairs a 256-colour terminal needs, and the
// stand-ins once the pairs run out.
#include "platform/terminal/renditions.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <utility>
#include <vector>

namespace quelt {

void PrintTo(const Look& look, std::ostream* out) {
  *out << "{attributes " << int(look.attributes) << ", pair " << look.pair << (look.blank ? ", blank}" : "}");
}

namespace {

using rendition::kBlink;
using rendition::kBold;
using rendition::kReverse;
using rendition::kUnderline;

// Terminal colour numbers (ANSI order).
constexpr int kBlack = 0, kRed = 1, kGreen = 2, kCyan = 6, kWhite = 7, kBlue = 4, kYellow = 3;
constexpr int kBrightBlue = 12, kBrightYellow = 11, kBrightWhite = 15;

// A terminal that records the pairs it is asked to make, and takes at most
// `room` of them.
class FakeTerminal {
 public:
  explicit FakeTerminal(int room = 1000) : room_(room) {}

  Renditions::MakePair Maker() {
    return [this](short pair, int foreground, int background) {
      ++requests_;
      if (static_cast<int>(made_.size()) >= room_) return false;
      made_[pair] = {foreground, background};
      return true;
    };
  }
  // The colours of a pair the look uses; (-1, -1) for pair 0 or one never made.
  std::pair<int, int> Colours(const Look& look) const {
    const auto found = made_.find(look.pair);
    return found == made_.end() ? std::pair<int, int>{-1, -1} : found->second;
  }
  size_t made() const { return made_.size(); }
  int requests() const { return requests_; }

 private:
  int room_;
  int requests_ = 0;
  std::map<short, std::pair<int, int>> made_;
};

struct ColourCase {
  uint8_t attribute;
  uint8_t attributes;
  int foreground;
  int background;
};

void ExpectColours(ColourDepth depth, const std::vector<ColourCase>& cases) {
  FakeTerminal terminal;
  Renditions renditions(false, depth, 256, terminal.Maker());
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << int(depth) << ", attribute " << std::hex << int(c.attribute));
    const Look look = renditions.ForAttribute(c.attribute);
    EXPECT_EQ(look.attributes, c.attributes);
    EXPECT_NE(look.pair, 0);
    EXPECT_EQ(terminal.Colours(look), std::make_pair(c.foreground, c.background));
    EXPECT_FALSE(look.blank) << "with a pair of its own a character hides by its colours";
  }
}

TEST(RenditionsTest, SixteenColoursShowBrightForegroundsAsColours) {
  ExpectColours(ColourDepth::kSixteen, {
      {0x07, 0, kWhite, kBlack},           {0x1E, 0, kBrightYellow, kBlue},     {0x4F, 0, kBrightWhite, kRed},
      {0x09, 0, kBrightBlue, kBlack},      {0x03, 0, kCyan, kBlack},            {0x26, 0, kYellow, kGreen},
      {0x87, kBlink, kWhite, kBlack},      {0xF0, kBlink, kBlack, kWhite},      {0x00, 0, kBlack, kBlack},
      {0x11, 0, kBlue, kBlue},
  });
}

TEST(RenditionsTest, EightColoursShowBrightForegroundsAsBold) {
  ExpectColours(ColourDepth::kEight, {
      {0x07, 0, kWhite, kBlack},           {0x1E, kBold, kYellow, kBlue},        {0x4F, kBold, kWhite, kRed},
      {0x09, kBold, kBlue, kBlack},        {0x88, kBold | kBlink, kBlack, kBlack}, {0x70, 0, kBlack, kWhite},
  });
}

// The 256-colour entries (written out, not computed by the code under test)
// nearest to the PC's: brown AF5F00, the greys 585858 and A8A8A8, blue 0000AF.
TEST(RenditionsTest, TwoHundredFiftySixColoursShowTheSharedEntriesNearestThePcs) {
  ExpectColours(ColourDepth::kShared, {
      {0x67, 0, 248, 130},   // 7 on 6: AAAAAA on AA5500 as A8A8A8 on AF5F00
      {0x08, 0, 240, 16},    // 8 on 0: 555555 as 585858, black as 000000
      {0x1E, 0, 227, 19},    // 14 on 1: FFFF55 as FFFF5F, 0000AA as 0000AF
      {0x4F, 0, 231, 124},   // 15 on 4: white, AA0000 as AF0000
      {0x2C, 0, 203, 34},    // 12 on 2: FF5555 as FF5F5F, 00AA00 as 00AF00
      {0x3D, 0, 207, 37},    // 13 on 3: FF55FF as FF5FFF, 00AAAA as 00AFAF
      {0x59, 0, 63, 127},    // 9 on 5: 5555FF as 5F5FFF, AA00AA as AF00AF
      {0x7A, 0, 83, 248},    // 10 on 7: 55FF55 as 5FFF5F
      {0x0B, 0, 87, 16},     // 11: 55FFFF as 5FFFFF
      {0x87, kBlink, 248, 16},
  });
}

TEST(RenditionsTest, DirectColourShowsThePcsOwnValues) {
  // Values below 256 would name palette entries: black and blue are raised
  // by one step of green.
  ExpectColours(ColourDepth::kDirect, {
      {0x67, 0, 0xAAAAAA, 0xAA5500},
      {0x1E, 0, 0xFFFF55, 0x0001AA},
      {0x08, 0, 0x555555, 0x000100},
  });
}

TEST(RenditionsTest, TheDepthFollowsTheTerminalAndTheChoiceOfPalette) {
  struct Case {
    int colours;
    bool ownPalette;
    ColourDepth depth;
  };
  const Case cases[] = {
      {8, false, ColourDepth::kEight},     {8, true, ColourDepth::kEight},
      {16, false, ColourDepth::kSixteen},  {16, true, ColourDepth::kSixteen},
      {88, false, ColourDepth::kSixteen},  // a cube of its own
      {256, false, ColourDepth::kShared},  {256, true, ColourDepth::kSixteen},
      {1 << 24, false, ColourDepth::kDirect},
      // A direct-colour entry's own palette is sure for 0-7 alone.
      {1 << 24, true, ColourDepth::kEight},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DepthFor(c.colours, c.ownPalette), c.depth) << c.colours << " colours, own palette " << c.ownPalette;
  }
}

// Every attribute a screen can hold (16 foregrounds on 8 backgrounds) and
// every border colour get pairs of their own from the 255 that a terminal
// with 256 pairs gives, so that no stand-in is ever needed there.
TEST(RenditionsTest, TheSharedColoursFitInTwoHundredFiftyFivePairs) {
  FakeTerminal terminal(255);
  Renditions renditions(false, ColourDepth::kShared, 256, terminal.Maker());
  for (int attribute = 0; attribute < 256; ++attribute) {
    const Look look = renditions.ForAttribute(static_cast<uint8_t>(attribute));
    const int foreground = attribute & 15;
    const int background = (attribute >> 4) & 7;
    ASSERT_EQ(terminal.Colours(look), std::make_pair(renditions.TerminalColour(foreground),
                                                     renditions.TerminalColour(background)))
        << attribute;
    ASSERT_FALSE(look.blank) << attribute;
  }
  for (int border = 0; border < 16; ++border) {
    const Look look = renditions.ForBorder(static_cast<uint8_t>(border));
    ASSERT_EQ(terminal.Colours(look), std::make_pair(renditions.TerminalColour(border), renditions.TerminalColour(border)));
  }
  EXPECT_EQ(terminal.made(), 16u * 8u + 8u) << "the 128 attributes' pairs and the eight bright borders";
}

TEST(RenditionsTest, PairsAreMadeOncePerColours) {
  FakeTerminal terminal;
  Renditions renditions(false, ColourDepth::kEight, 256, terminal.Maker());
  const Look first = renditions.ForAttribute(0x1E);
  EXPECT_EQ(renditions.ForAttribute(0x1E), first);
  EXPECT_EQ(renditions.ForAttribute(0x16).pair, first.pair) << "yellow and bright yellow are one colour here";
  EXPECT_EQ(renditions.ForBorder(1).pair, renditions.ForAttribute(0x11).pair);
  EXPECT_EQ(terminal.requests(), 2);
}

TEST(RenditionsTest, OncePairsRunOutOneWithTheSameBackgroundStandsIn) {
  // Room for pairs 1 and 2 only.
  FakeTerminal terminal;
  Renditions renditions(false, ColourDepth::kSixteen, 3, terminal.Maker());
  const Look whiteOnBlack = renditions.ForAttribute(0x07);
  const Look whiteOnBlue = renditions.ForAttribute(0x17);
  EXPECT_EQ(terminal.made(), 2u);
  // Yellow on blue: white on blue stands in.
  EXPECT_EQ(renditions.ForAttribute(0x1E), (Look{0, whiteOnBlue.pair, false}));
  // No pair with a green background: the terminal's own colours.
  EXPECT_EQ(renditions.ForAttribute(0x27), (Look{0, 0, false}));
  // Black on black would show its character in white: it shows a blank.
  EXPECT_EQ(renditions.ForAttribute(0x00), (Look{0, whiteOnBlack.pair, true}));
  // A blue border: white on blue stands in, and a border is blank anyway.
  EXPECT_EQ(renditions.ForBorder(1), (Look{0, whiteOnBlue.pair, true}));
  EXPECT_EQ(terminal.made(), 2u);
}

TEST(RenditionsTest, ARefusedPairIsNotCountedAsMade) {
  FakeTerminal refusing(0);
  Renditions renditions(false, ColourDepth::kSixteen, 256, refusing.Maker());
  EXPECT_EQ(renditions.ForAttribute(0x1E), (Look{0, 0, false}));
  EXPECT_EQ(renditions.ForAttribute(0x11), (Look{0, 0, false})) << "pair 0 is not a stand-in";
  // Asked again each time, as the terminal may take it later.
  renditions.ForAttribute(0x1E);
  EXPECT_EQ(refusing.requests(), 3);
}

TEST(RenditionsTest, BordersAreBlanksInTheBorderColour) {
  struct Case {
    ColourDepth depth;
    uint8_t border;
    int colour;
  };
  const Case cases[] = {
      {ColourDepth::kSixteen, 0, kBlack}, {ColourDepth::kSixteen, 1, kBlue},
      {ColourDepth::kSixteen, 9, kBrightBlue}, {ColourDepth::kSixteen, 14, kBrightYellow},
      {ColourDepth::kEight, 1, kBlue},   {ColourDepth::kEight, 9, kBlue},  {ColourDepth::kEight, 14, kYellow},
      {ColourDepth::kShared, 4, 124},    {ColourDepth::kShared, 8, 240},   {ColourDepth::kDirect, 6, 0xAA5500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth " << int(c.depth) << ", border " << int(c.border));
    FakeTerminal terminal;
    Renditions renditions(false, c.depth, 256, terminal.Maker());
    const Look look = renditions.ForBorder(c.border);
    EXPECT_TRUE(look.blank);
    EXPECT_EQ(look.attributes, 0);
    EXPECT_EQ(terminal.Colours(look), std::make_pair(c.colour, c.colour));
  }
}

TEST(RenditionsTest, MonochromeUsesAttributesAloneAndMakesNoPairs) {
  struct Case {
    uint8_t attribute;
    Look look;
  };
  const Case cases[] = {
      {0x07, {0, 0, false}},
      {0x0F, {kBold, 0, false}},
      {0x01, {kUnderline, 0, false}},
      {0x09, {kUnderline | kBold, 0, false}},
      {0x81, {kUnderline | kBlink, 0, false}},
      {0x11, {0, 0, false}},  // underline only on black
      {0x70, {kReverse, 0, false}},
      {0x78, {kReverse | kBold, 0, false}},
      {0xF0, {kReverse | kBlink, 0, false}},
      {0x71, {0, 0, false}},
      {0x00, {0, 0, true}},  // black on black hides the character
      {0x80, {0, 0, true}},
      {0x08, {kBold, 0, false}},
  };
  FakeTerminal terminal;
  Renditions renditions(true, ColourDepth::kShared, 256, terminal.Maker());
  for (const Case& c : cases) EXPECT_EQ(renditions.ForAttribute(c.attribute), c.look) << std::hex << int(c.attribute);
  EXPECT_EQ(renditions.ForBorder(9), Look{});
  EXPECT_EQ(terminal.requests(), 0);
}

}  // namespace
}  // namespace quelt
