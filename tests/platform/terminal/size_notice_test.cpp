// The size notice: when it shows, how its words wrap, and where they go.
#include "platform/terminal/size_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelt {
namespace {

using Lines = std::vector<std::string>;

TEST(SizeNoticeTest, NoticeBelow23RowsOrTheGridWidthAndAboveTheLargestWindow) {
  struct Case {
    int gridWidth;
    WindowSize window;
    Notice notice;
  };
  const Case cases[] = {
      {80, {80, 23}, Notice::kNone},       {80, {80, 25}, Notice::kNone},         {80, {200, 60}, Notice::kNone},
      {80, {79, 24}, Notice::kTooSmall},   {80, {80, 22}, Notice::kTooSmall},     {40, {40, 23}, Notice::kNone},
      {40, {39, 50}, Notice::kTooSmall},   {40, {80, 22}, Notice::kTooSmall},     {80, {0, 0}, Notice::kTooSmall},
      {80, {1024, 512}, Notice::kNone},    {80, {1025, 512}, Notice::kTooLarge},  {80, {1024, 513}, Notice::kTooLarge},
      {80, {65535, 65535}, Notice::kTooLarge}, {40, {30, 600}, Notice::kTooLarge},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NoticeFor(c.gridWidth, c.window), c.notice)
        << c.gridWidth << " wide grid in " << c.window.width << "x" << c.window.height;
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

Lines Blank(int rows, int columns) {
  return Lines(static_cast<size_t>(rows), std::string(static_cast<size_t>(columns), ' '));
}

// A line centred in `width` columns.
std::string Centred(const std::string& words, size_t width) {
  const size_t left = (width - words.size()) / 2;
  return std::string(left, ' ') + words + std::string(width - left - words.size(), ' ');
}

TEST(SizeNoticeTest, NoticeFillsTheWindowWithBothSentencesCentred) {
  // The size, a blank row, then what keys do, in 40 columns: five lines in
  // the middle of ten rows.
  Lines narrow = Blank(10, 40);
  narrow[2] = "QUELT needs a window of at least 80x23; ";
  narrow[3] = Centred("this one is 40x10.", 40);
  narrow[5] = Centred("Keys are ignored until the window fits;", 40);
  narrow[6] = Centred("Esc quits without saving.", 40);
  EXPECT_EQ(SizeNotice(Notice::kTooSmall, 80, {40, 10}, {40, 10}), narrow);

  // Each sentence on a line of its own, the three lines in the middle of five.
  Lines wide = Blank(5, 100);
  wide[1] = Centred("QUELT needs a window of at least 40x23; this one is 100x5.", 100);
  wide[3] = Centred("Keys are ignored until the window fits; Esc quits without saving.", 100);
  EXPECT_EQ(SizeNotice(Notice::kTooSmall, 40, {100, 5}, {100, 5}), wide);
}

TEST(SizeNoticeTest, NoticeOfAWindowTooLargeOrNotTakenFillsTheAreaDrawn) {
  // The window is 65535x65535; curses still draws 80x25 of it.
  const Lines large = SizeNotice(Notice::kTooLarge, 80, {65535, 65535}, {80, 25});
  ASSERT_EQ(large.size(), 25u);
  EXPECT_EQ(large[11], Centred("QUELT can draw a window of at most 1024x512; this one is 65535x65535.", 80));
  EXPECT_EQ(large[12], Blank(1, 80)[0]);
  EXPECT_EQ(large[13], Centred("Keys are ignored until the window fits; Esc quits without saving.", 80));

  const Lines refused = SizeNotice(Notice::kCannotFollow, 80, {900, 400}, {80, 25});
  ASSERT_EQ(refused.size(), 25u);
  EXPECT_EQ(refused[11], Centred("QUELT could not take the window's new size of 900x400.", 80));
}

TEST(SizeNoticeTest, NoticeInWindowsTooSmallForIt) {
  // More lines of text than rows: the first ones show.
  EXPECT_EQ(SizeNotice(Notice::kTooSmall, 80, {1, 1}, {1, 1}), Lines{"Q"});
  EXPECT_EQ(SizeNotice(Notice::kTooSmall, 80, {6, 2}, {6, 2}), (Lines{"QUELT ", "needs "}));
  // No columns at all still gives rows one character wide; no rows, none.
  EXPECT_EQ(SizeNotice(Notice::kTooSmall, 80, {0, 2}, {0, 2}), (Lines{"Q", "U"}));
  EXPECT_EQ(SizeNotice(Notice::kTooSmall, 80, {10, 0}, {10, 0}), Lines{});
}

}  // namespace
}  // namespace quelt
