// Renditions: attribute bytes and border colours as terminal colours and
// attributes, on colour terminals of each kind and in monochrome, with the
// colour pairs they make and the stand-ins once the pairs run out.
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
constexpr short kBlack = 0, kRed = 1, kGreen = 2, kCyan = 6, kWhite = 7, kBlue = 4, kYellow = 3;
constexpr short kBrightBlue = 12, kBrightYellow = 11, kBrightWhite = 15;

// A terminal that records the pairs it is asked to make, and takes at most
// `room` of them.
class FakeTerminal {
 public:
  explicit FakeTerminal(int room = 1000) : room_(room) {}

  Renditions::MakePair Maker() {
    return [this](short pair, short foreground, short background) {
      ++requests_;
      if (static_cast<int>(made_.size()) >= room_) return false;
      made_[pair] = {foreground, background};
      return true;
    };
  }
  // The colours of a pair the look uses; (-1, -1) for pair 0 or one never made.
  std::pair<short, short> Colours(const Look& look) const {
    const auto found = made_.find(look.pair);
    return found == made_.end() ? std::pair<short, short>{-1, -1} : found->second;
  }
  size_t made() const { return made_.size(); }
  int requests() const { return requests_; }

 private:
  int room_;
  int requests_ = 0;
  std::map<short, std::pair<short, short>> made_;
};

struct ColourCase {
  uint8_t attribute;
  uint8_t attributes;
  short foreground;
  short background;
};

void ExpectColours(int colours, const std::vector<ColourCase>& cases) {
  FakeTerminal terminal;
  Renditions renditions(false, colours, 256, terminal.Maker());
  for (const ColourCase& c : cases) {
    SCOPED_TRACE(testing::Message() << colours << " colours, attribute " << std::hex << int(c.attribute));
    const Look look = renditions.ForAttribute(c.attribute);
    EXPECT_EQ(look.attributes, c.attributes);
    EXPECT_NE(look.pair, 0);
    EXPECT_EQ(terminal.Colours(look), std::make_pair(c.foreground, c.background));
    EXPECT_FALSE(look.blank) << "with a pair of its own a character hides by its colours";
  }
}

TEST(RenditionsTest, SixteenColoursShowBrightForegroundsAsColours) {
  const std::vector<ColourCase> cases = {
      {0x07, 0, kWhite, kBlack},           {0x1E, 0, kBrightYellow, kBlue},     {0x4F, 0, kBrightWhite, kRed},
      {0x09, 0, kBrightBlue, kBlack},      {0x03, 0, kCyan, kBlack},            {0x26, 0, kYellow, kGreen},
      {0x87, kBlink, kWhite, kBlack},      {0xF0, kBlink, kBlack, kWhite},      {0x00, 0, kBlack, kBlack},
      {0x11, 0, kBlue, kBlue},
  };
  ExpectColours(16, cases);
  ExpectColours(256, cases);
}

TEST(RenditionsTest, EightColoursAndDirectColourShowBrightForegroundsAsBold) {
  // A direct-colour terminal would take 8..15 as RGB values, so it gets the
  // eight colours too.
  const std::vector<ColourCase> cases = {
      {0x07, 0, kWhite, kBlack},           {0x1E, kBold, kYellow, kBlue},        {0x4F, kBold, kWhite, kRed},
      {0x09, kBold, kBlue, kBlack},        {0x88, kBold | kBlink, kBlack, kBlack}, {0x70, 0, kBlack, kWhite},
  };
  ExpectColours(8, cases);
  ExpectColours(257, cases);
  ExpectColours(1 << 24, cases);
}

TEST(RenditionsTest, PairsAreMadeOncePerColours) {
  FakeTerminal terminal;
  Renditions renditions(false, 8, 256, terminal.Maker());
  const Look first = renditions.ForAttribute(0x1E);
  EXPECT_EQ(renditions.ForAttribute(0x1E), first);
  EXPECT_EQ(renditions.ForAttribute(0x16).pair, first.pair) << "yellow and bright yellow are one colour here";
  EXPECT_EQ(renditions.ForBorder(1).pair, renditions.ForAttribute(0x11).pair);
  EXPECT_EQ(terminal.requests(), 2);
}

TEST(RenditionsTest, OncePairsRunOutOneWithTheSameBackgroundStandsIn) {
  // Room for pairs 1 and 2 only.
  FakeTerminal terminal;
  Renditions renditions(false, 16, 3, terminal.Maker());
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
  Renditions renditions(false, 16, 256, refusing.Maker());
  EXPECT_EQ(renditions.ForAttribute(0x1E), (Look{0, 0, false}));
  EXPECT_EQ(renditions.ForAttribute(0x11), (Look{0, 0, false})) << "pair 0 is not a stand-in";
  // Asked again each time, as the terminal may take it later.
  renditions.ForAttribute(0x1E);
  EXPECT_EQ(refusing.requests(), 3);
}

TEST(RenditionsTest, BordersAreBlanksInTheBorderColour) {
  struct Case {
    int colours;
    uint8_t border;
    short colour;
  };
  const Case cases[] = {
      {16, 0, kBlack}, {16, 1, kBlue}, {16, 9, kBrightBlue}, {16, 14, kBrightYellow},
      {8, 1, kBlue},   {8, 9, kBlue},  {8, 14, kYellow},     {1 << 24, 15, kWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.colours << " colours, border " << int(c.border));
    FakeTerminal terminal;
    Renditions renditions(false, c.colours, 256, terminal.Maker());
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
  Renditions renditions(true, 256, 256, terminal.Maker());
  for (const Case& c : cases) EXPECT_EQ(renditions.ForAttribute(c.attribute), c.look) << std::hex << int(c.attribute);
  EXPECT_EQ(renditions.ForBorder(9), Look{});
  EXPECT_EQ(terminal.requests(), 0);
}

}  // namespace
}  // namespace quelt
