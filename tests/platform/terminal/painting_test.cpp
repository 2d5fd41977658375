// The painter on a real curses screen (newterm on /dev/null for an
// xterm-256color entry): what it puts into the cells curses holds, read back
// cell by cell. The grid centred in the size it is handed, the border
// colour around it, the PC colours as the shared 256-colour entries, the
// cursor's mark, the notice where the window is too small, and clicks
// placed by the layout of the last draw.
#include "platform/terminal/painting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

namespace quelt {
namespace {

class PainterTest : public testing::Test {
 protected:
  void SetUp() override {
    out_ = std::fopen("/dev/null", "w");
    in_ = std::fopen("/dev/null", "r");
    ASSERT_NE(out_, nullptr);
    ASSERT_NE(in_, nullptr);
    screen_ = newterm("xterm-256color", out_, in_);
    ASSERT_NE(screen_, nullptr) << "no xterm-256color entry";
    ASSERT_EQ(start_color(), OK);
  }
  void TearDown() override {
    if (screen_ != nullptr) {
      endwin();
      delscreen(screen_);
    }
    if (out_ != nullptr) std::fclose(out_);
    if (in_ != nullptr) std::fclose(in_);
  }

  // The painter drawing `grid` into `size`, with curses holding `held`
  // (the same unless given): the painter lays out by the size it is handed.
  void DrawAt(Painter& painter, const ScreenGrid& grid, WindowSize size, WindowSize held = {}) {
    if (held == WindowSize{}) held = size;
    if (held != WindowSize{COLS, LINES} || size != drawnSize_) {
      // As the machine does on a size change: what curses holds is no
      // longer known.
      ASSERT_EQ(resizeterm(held.height, held.width), OK);
      painter.ForgetDrawn();
    }
    drawnSize_ = size;
    painter.Take(grid);
    painter.Draw(size, size, false);
  }

  // What curses holds at window row y, column x (0-based).
  struct Held {
    wchar_t character;
    attr_t attributes;
    int foreground;
    int background;
  };
  static Held At(int y, int x) {
    cchar_t cell{};
    EXPECT_EQ(mvwin_wch(stdscr, y, x, &cell), OK);
    wchar_t text[CCHARW_MAX + 1] = {};
    attr_t attributes = 0;
    short pair = 0;
    int extended = 0;
    getcchar(&cell, text, &attributes, &pair, &extended);
    int foreground = -1;
    int background = -1;
    extended_pair_content(extended, &foreground, &background);
    return {text[0], attributes & ~A_COLOR, foreground, background};
  }
  static std::string Text(int y, int x, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(At(y, x + i).character);
    return text;
  }

  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  WindowSize drawnSize_;
};

// A 40-column screen: "Brown" in 7 on 6 at row 3, column 1, an X in 15 on 1
// in column 40, a red border, the cursor shown at row 16, column 25.
ScreenGrid ColourScreen() {
  ScreenGrid grid;
  grid.width = 40;
  grid.border = 4;
  const std::string word = "Brown";
  for (size_t i = 0; i < word.size(); ++i) grid.at(3, 1 + static_cast<int>(i)) = Cell{static_cast<uint8_t>(word[i]), 0x67};
  grid.at(3, 40) = Cell{'X', 0x1F};
  grid.cursorShown = true;
  grid.cursorRow = 16;
  grid.cursorColumn = 25;
  return grid;
}

TEST_F(PainterTest, TheGridStandsCentredInTheSizeItIsHandedInThePcsColours) {
  Painter painter(false, ColourDepth::kShared, COLOR_PAIRS, true);
  const ScreenGrid grid = ColourScreen();
  struct Case {
    WindowSize size;
    int top;  // window row of grid row 1
    int left;  // window column of grid column 1
    WindowSize held;  // what curses holds, when more than the size handed in
  };
  const Case cases[] = {
      {{80, 25}, 0, 20, {}}, {{100, 31}, 3, 30, {}}, {{41, 24}, 0, 0, {}}, {{80, 25}, 0, 20, {120, 40}},
  };
  for (const Case c : cases) {
    SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << " in " << c.held.width);
    DrawAt(painter, grid, c.size, c.held);
    EXPECT_EQ(painter.Shown(), Notice::kNone);
    EXPECT_EQ(Text(c.top + 2, c.left, 5), "Brown");
    // 7 on 6: A8A8A8 on AF5F00; 15 on 1: FFFFFF on 0000AF.
    const Held brown = At(c.top + 2, c.left);
    EXPECT_EQ(std::make_pair(brown.foreground, brown.background), std::make_pair(248, 130));
    const Held x = At(c.top + 2, c.left + 39);
    EXPECT_EQ(x.character, L'X');
    EXPECT_EQ(std::make_pair(x.foreground, x.background), std::make_pair(231, 19));
    // The cursor's mark: an underline in the colours of its cell (7 on 0).
    const Held mark = At(c.top + 15, c.left + 24);
    EXPECT_EQ(mark.attributes & A_UNDERLINE, A_UNDERLINE);
    EXPECT_EQ(std::make_pair(mark.foreground, mark.background), std::make_pair(248, 16));
    EXPECT_EQ(At(c.top + 15, c.left + 23).attributes & A_UNDERLINE, 0u);
    // Around the grid, where there is room: blanks in the border colour,
    // AA0000 as AF0000.
    if (c.left > 0) {
      const Held border = At(c.top + 2, c.left - 1);
      EXPECT_EQ(border.character, L' ');
      EXPECT_EQ(std::make_pair(border.foreground, border.background), std::make_pair(124, 124));
      const Held right = At(c.top + 2, c.size.width - 1);
      EXPECT_EQ(std::make_pair(right.foreground, right.background), std::make_pair(124, 124));
    }
  }
}

TEST_F(PainterTest, TheTerminalsOwnPaletteAsItWas) {
  Painter painter(false, ColourDepth::kSixteen, COLOR_PAIRS, true);
  DrawAt(painter, ColourScreen(), {80, 25});
  const Held brown = At(2, 20);
  EXPECT_EQ(std::make_pair(brown.foreground, brown.background), std::make_pair(COLOR_WHITE, COLOR_YELLOW));
  const Held x = At(2, 59);
  EXPECT_EQ(std::make_pair(x.foreground, x.background), std::make_pair(15, COLOR_BLUE));
}

// In 23 rows the line of row 24 stands in the blank row 23.
TEST_F(PainterTest, ATwentyThreeRowWindowLiftsRowTwentyFour) {
  Painter painter(false, ColourDepth::kShared, COLOR_PAIRS, true);
  ScreenGrid grid = ColourScreen();
  const std::string foot = "Black=0";
  for (size_t i = 0; i < foot.size(); ++i) grid.at(24, 5 + static_cast<int>(i)) = Cell{static_cast<uint8_t>(foot[i]), 0x07};
  DrawAt(painter, grid, {80, 23});
  EXPECT_EQ(painter.Shown(), Notice::kNone);
  EXPECT_EQ(Text(22, 24, 7), "Black=0");
  EXPECT_EQ(Text(2, 20, 5), "Brown");
}

TEST_F(PainterTest, AWindowTooSmallShowsTheNoticeInItsOwnSize) {
  Painter painter(false, ColourDepth::kShared, COLOR_PAIRS, true);
  DrawAt(painter, ColourScreen(), {30, 20});
  EXPECT_EQ(painter.Shown(), Notice::kTooSmall);
  std::string shown;
  for (int y = 0; y < 20; ++y) shown += Text(y, 0, 30) + "\n";
  EXPECT_NE(shown.find("40x23"), std::string::npos) << shown;
  EXPECT_NE(shown.find("30x20"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Brown"), std::string::npos) << shown;
  // Drawn again in a size that holds it: the grid, every cell sent again.
  DrawAt(painter, ColourScreen(), {40, 25});
  EXPECT_EQ(painter.Shown(), Notice::kNone);
  EXPECT_EQ(Text(2, 0, 5), "Brown");
  EXPECT_EQ(Text(0, 0, 30), std::string(30, ' '));
}

// A click lands on the grid's cell by the layout of the last draw; off the
// grid it is no key.
TEST_F(PainterTest, ClicksArePlacedByTheLastDrawsSize) {
  Painter painter(false, ColourDepth::kShared, COLOR_PAIRS, true);
  EXPECT_EQ(painter.OnGrid(keys::Click(3, 21)), keys::None) << "nothing drawn yet";
  DrawAt(painter, ColourScreen(), {80, 25});
  EXPECT_EQ(painter.OnGrid(keys::Click(3, 21)), keys::Click(3, 1));
  EXPECT_EQ(painter.OnGrid(keys::Click(3, 20)), keys::None) << "the border";
  DrawAt(painter, ColourScreen(), {100, 31});
  EXPECT_EQ(painter.OnGrid(keys::Click(6, 31)), keys::Click(3, 1));
  EXPECT_EQ(painter.OnGrid(keys::Click(3, 21)), keys::None) << "above the grid now";
  DrawAt(painter, ColourScreen(), {60, 24}, {100, 31});
  EXPECT_EQ(painter.OnGrid(keys::Click(1, 11)), keys::Click(1, 1)) << "by the size handed in, not curses' own";
}

}  // namespace
}  // namespace quelt
