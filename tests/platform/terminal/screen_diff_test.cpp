// Changed spans between two grids: which cells a redraw has to touch.
#include "platform/terminal/screen_diff.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace quelt {

// GoogleTest finds this overload by argument-dependent lookup, which is why it stands outside the
// unnamed namespace; a failed comparison then reads like 3..70.
void PrintTo(const Span& span, std::ostream* out) { *out << span.first << ".." << span.last; }

namespace {

// A grid with text in its first row, as a screen would show it.
ScreenGrid Screen(int width = 80) {
  ScreenGrid grid;
  grid.width = width;
  // The capitals repeat every 26 columns, so column 10 holds 'K' and column 26 'A' again. The
  // lower-case letters the tests write therefore differ from the text at any column. Cells from
  // `width` on keep what a new grid holds.
  for (int column = 0; column < width; ++column) grid.cells[0][column] = Cell{static_cast<uint8_t>('A' + column % 26), 0x1E};
  return grid;
}

TEST(ScreenDiffTest, SameFrameOnlyWithSameWidthAndBorder) {
  struct Case {
    const char* name;
    // A plain function pointer is enough, since the lambdas below capture nothing.
    void (*change)(ScreenGrid&);
    bool same;
  };
  const Case cases[] = {
      {"nothing changed", [](ScreenGrid&) {}, true},
      {"a cell", [](ScreenGrid& g) { g.cells[3][4] = Cell{'x', 0x70}; }, true},
      {"the cursor", [](ScreenGrid& g) { g.cursorRow = 5; }, true},
      {"the width", [](ScreenGrid& g) { g.width = 40; }, false},
      {"the border", [](ScreenGrid& g) { g.border = 1; }, false},
  };
  for (const Case& c : cases) {
    ScreenGrid after = Screen();
    c.change(after);
    EXPECT_EQ(SameFrame(Screen(), after), c.same) << c.name;
  }
}

TEST(ScreenDiffTest, ChangedColumnsSpanFirstToLastDifference) {
  struct Change {
    int row;
    int column;
    Cell cell;
  };
  struct Case {
    const char* name;
    int width;
    std::vector<Change> changes;
    std::optional<Span> span;  // of row 0
  };
  // The attribute case writes 'K' over the 'K' already at column 10, so only 0x1E against 0x70 can
  // make the difference. At width 40 the columns run 0 to 39: changes at 40 and 79 give no span,
  // and one at 60 does not stretch 2..2.
  const Case cases[] = {
      {"no change", 80, {}, std::nullopt},
      {"first column", 80, {{0, 0, {'x', 0x1E}}}, Span{0, 0}},
      {"last column", 80, {{0, 79, {'x', 0x1E}}}, Span{79, 79}},
      {"attribute alone", 80, {{0, 10, {'K', 0x70}}}, Span{10, 10}},
      {"two changes and the cells between", 80, {{0, 3, {'x', 0x1E}}, {0, 70, {'y', 0x1E}}}, Span{3, 70}},
      {"a change in another row", 80, {{1, 5, {'x', 0x07}}}, std::nullopt},
      {"last column of a 40-wide grid", 40, {{0, 39, {'x', 0x1E}}}, Span{39, 39}},
      {"past the width of a 40-wide grid", 40, {{0, 40, {'x', 0x1E}}, {0, 79, {'y', 0x07}}}, std::nullopt},
      {"inside and past the width", 40, {{0, 2, {'x', 0x1E}}, {0, 60, {'y', 0x07}}}, Span{2, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScreenGrid before = Screen(c.width);
    ScreenGrid after = before;
    // `after` starts as a copy, so the two grids differ at most in the cells listed here.
    for (const Change& change : c.changes) after.cells[change.row][change.column] = change.cell;
    EXPECT_EQ(ChangedColumns(before, after, 0), c.span);
  }
}

TEST(ScreenDiffTest, ChangedColumnsLooksAtTheRowAsked) {
  const ScreenGrid before = Screen();
  ScreenGrid after = before;
  after.cells[24][12] = Cell{'z', 0x4F};
  after.cells[24][13] = Cell{'z', 0x4F};
  // The parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(ChangedColumns(before, after, 24), (Span{12, 13}));
  EXPECT_EQ(ChangedColumns(before, after, 0), std::nullopt);
  EXPECT_EQ(ChangedColumns(before, after, 23), std::nullopt);
}

TEST(ScreenDiffTest, WidenTakesInTheColumn) {
  struct Case {
    std::optional<Span> span;
    int column;
    Span widened;
  };
  // With no span yet, the column becomes both ends. A column inside leaves the span alone, and one
  // outside moves only the nearer end: 3..9 with 12 gives 3..12.
  const Case cases[] = {
      {std::nullopt, 7, {7, 7}}, {Span{3, 9}, 5, {3, 9}}, {Span{3, 9}, 1, {1, 9}},
      {Span{3, 9}, 12, {3, 12}}, {Span{4, 4}, 4, {4, 4}},
  };
  for (const Case& c : cases) EXPECT_EQ(Widen(c.span, c.column), c.widened) << c.column;
}

}  // namespace
}  // namespace quelt
