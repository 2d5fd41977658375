// The size notice: when it shows, how its words wrap, and where they go.
#include "platform/terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelt {
namespace {

using Lines = std::vector<std::string>;

TEST(SizeNoticeTest, WindowTooSmallBelow24RowsOrTheGridWidth) {
  struct Case {
    int gridWidth;
    int columns;
    int lines;
    bool tooSmall;
  };
  const Case cases[] = {
      {80, 80, 24, false}, {80, 80, 25, false}, {80, 200, 60, false}, {80, 79, 24, true}, {80, 80, 23, true},
      {40, 40, 24, false}, {40, 39, 50, true},  {40, 80, 23, true},   {80, 0, 0, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WindowTooSmall(c.gridWidth, c.columns, c.lines), c.tooSmall)
        << c.gridWidth << " wide grid in " << c.columns << "x" << c.lines;
  }
}

TEST(SizeNoticeTest, WrapWordsBreaksBetweenWordsAndCutsLongOnes) {
  struct Case {
    std::string text;
    size_t width;
    Lines lines;
  };
  const Case cases[] = {
      {"", 5, {}},
      {"ab cd", 5, {"ab cd"}},
      {"ab cd", 4, {"ab", "cd"}},
      {"a bc def", 4, {"a bc", "def"}},
      {"a bc def", 3, {"a", "bc", "def"}},
      {"abcdefg", 3, {"abc", "def", "g"}},
      {"ab abcdefg h", 3, {"ab", "abc", "def", "g h"}},
      {"word", 0, {"w", "o", "r", "d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapWords(c.text, c.width), c.lines) << c.text << " in " << c.width;
}

TEST(SizeNoticeTest, NoticeFillsTheWindowWithTheTextCentred) {
  // "QUELT needs a window of at least 80x24; this one is 40x10." in 40 columns.
  Lines narrow(10, std::string(40, ' '));
  narrow[4] = "QUELT needs a window of at least 80x24; ";
  narrow[5] = std::string(11, ' ') + "this one is 40x10." + std::string(11, ' ');
  EXPECT_EQ(SizeNotice(80, 40, 10), narrow);

  // One line of 58 characters, in the middle of three.
  Lines wide(3, std::string(100, ' '));
  wide[1] = std::string(21, ' ') + "QUELT needs a window of at least 40x24; this one is 100x3." + std::string(21, ' ');
  EXPECT_EQ(SizeNotice(40, 100, 3), wide);
}

TEST(SizeNoticeTest, NoticeInWindowsTooSmallForIt) {
  // More lines of text than rows: the first ones show.
  EXPECT_EQ(SizeNotice(80, 1, 1), Lines{"Q"});
  EXPECT_EQ(SizeNotice(80, 6, 2), (Lines{"QUELT ", "needs "}));
  // No columns at all still gives rows one character wide; no rows, none.
  EXPECT_EQ(SizeNotice(80, 0, 2), (Lines{"Q", "U"}));
  EXPECT_EQ(SizeNotice(80, 10, 0), Lines{});
}

}  // namespace
}  // namespace quelt
