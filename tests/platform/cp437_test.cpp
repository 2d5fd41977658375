// Code page 437: glyphs of characteristic codes, typed characters back to
// codes, and the upper half as a two-way table.
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace quelt {
namespace {

TEST(Cp437Test, CharacteristicCodesBothWays) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  };
  const std::vector<Case> cases = {
      {65, U'A'},       {32, U' '},       {126, U'~'},      {128, U'\u00C7'}, {130, U'\u00E9'},
      {154, U'\u00DC'}, {158, U'\u20A7'}, {159, U'\u0192'}, {171, U'\u00BD'}, {176, U'\u2591'},
      {179, U'\u2502'}, {196, U'\u2500'}, {201, U'\u2554'}, {205, U'\u2550'}, {219, U'\u2588'},
      {224, U'\u03B1'}, {225, U'\u00DF'}, {227, U'\u03C0'}, {230, U'\u00B5'}, {249, U'\u2219'},
      {250, U'\u00B7'}, {254, U'\u25A0'}, {255, U'\u00A0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph);
    EXPECT_EQ(UnicodeToCp437(c.glyph), c.code);
  }
}

TEST(Cp437Test, ControlCodesShowThePcGlyphs) {
  EXPECT_EQ(Cp437ToUnicode(0), U' ');
  EXPECT_EQ(Cp437ToUnicode(1), U'\u263A');
  EXPECT_EQ(Cp437ToUnicode(3), U'\u2665');
  EXPECT_EQ(Cp437ToUnicode(13), U'\u266A');
  EXPECT_EQ(Cp437ToUnicode(27), U'\u2190');
  EXPECT_EQ(Cp437ToUnicode(31), U'\u25BC');
  EXPECT_EQ(Cp437ToUnicode(127), U'\u2302');
  // Every code shows something visible: no control character reaches the
  // terminal, and apart from 0 no two codes share a glyph.
  std::set<char32_t> glyphs;
  for (int code = 1; code < 256; ++code) {
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    SCOPED_TRACE(code);
    EXPECT_GE(glyph, U' ');
    EXPECT_FALSE(glyph >= 0x7F && glyph < 0xA0);
    EXPECT_TRUE(glyphs.insert(glyph).second);
  }
}

TEST(Cp437Test, EveryUpperCodeRoundTrips) {
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(static_cast<uint8_t>(code))), code);
  }
}

// The C library's own code page 437 converter, where installed, is a second
// opinion on the upper half; a mistyped or swapped entry shows up here.
TEST(Cp437Test, UpperHalfAgreesWithTheSystemConverter) {
  iconv_t converter = iconv_open("UTF-32BE", "CP437");
  if (converter == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter installed";
  for (int code = 128; code < 256; ++code) {
    SCOPED_TRACE(code);
    char in = static_cast<char>(code);
    unsigned char out[4] = {};
    char* inPtr = &in;
    char* outPtr = reinterpret_cast<char*>(out);
    size_t inLeft = 1;
    size_t outLeft = sizeof out;
    ASSERT_NE(iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft), static_cast<size_t>(-1));
    const char32_t expected = char32_t{out[0]} << 24 | char32_t{out[1]} << 16 | char32_t{out[2]} << 8 | out[3];
    EXPECT_EQ(Cp437ToUnicode(static_cast<uint8_t>(code)), expected);
  }
  iconv_close(converter);
}

TEST(Cp437Test, CharactersWithoutACodeGiveNothing) {
  // Euro, a CJK ideograph, an emoji, controls and the glyphs of codes below
  // 32, which are not typed characters.
  for (char32_t c : {U'\u20AC', U'\u4E2D', U'\U0001F600', U'\t', U'\x7F', U'\u0080', U'\u263A', U'\u2302'}) {
    SCOPED_TRACE(static_cast<uint32_t>(c));
    EXPECT_EQ(UnicodeToCp437(c), std::nullopt);
  }
}

}  // namespace
}  // namespace quelt
