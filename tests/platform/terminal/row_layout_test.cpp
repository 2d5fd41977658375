// The row layout: unchanged from 24 rows up, and in 23 rows the line of row
// 24 in the blank row above it, clicks and the cursor mapped the same way.
#include "platform/terminal/row_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quelt {
namespace {

// A grid with text on the given rows (1-based).
ScreenGrid GridWith(const std::vector<int>& rows) {
  ScreenGrid grid;
  for (int row : rows) grid.at(row, 5).character = 'A';
  return grid;
}

// The 1-based grid rows that window rows 1..height show, 0 for the border.
std::vector<int> Shown(const RowLayout& layout, int height) {
  std::vector<int> shown;
  for (int y = 0; y < height; ++y) {
    const int row = layout.GridRow(y);
    shown.push_back(row >= 0 && row < kScreenRows ? row + 1 : 0);
  }
  return shown;
}

std::vector<int> Range(int first, int last) {
  std::vector<int> rows;
  for (int row = first; row <= last; ++row) rows.push_back(row);
  return rows;
}

TEST(RowLayoutTest, FromTwentyFourRowsTheGridStandsCentredWhateverItHolds) {
  for (const std::vector<int>& used : {std::vector<int>{22, 24}, std::vector<int>{21, 22, 23}, Range(1, 25)}) {
    EXPECT_EQ(Shown(LayOutRows(GridWith(used), 24), 24), Range(1, 24));
    EXPECT_EQ(Shown(LayOutRows(GridWith(used), 25), 25), Range(1, 25));
    std::vector<int> tall = Shown(LayOutRows(GridWith(used), 28), 28);
    EXPECT_EQ(tall, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                      22, 23, 24, 25, 0, 0}));
  }
}

TEST(RowLayoutTest, InTwentyThreeRowsRowTwentyFourMovesUpIntoABlankRowTwentyThree) {
  struct Case {
    std::string what;
    std::vector<int> used;
    std::vector<int> shown;
  };
  std::vector<int> lifted = Range(1, 22);
  lifted.push_back(24);
  const Case cases[] = {
      {"row 24 blank: rows 1-23", {21, 22, 23}, Range(1, 23)},
      {"nothing below row 20", {20}, Range(1, 23)},
      {"row 24 used, row 23 blank: 24 in 23's place", {22, 24}, lifted},
      {"rows 23 and 24 used: rows 2-24", {1, 23, 24}, Range(2, 24)},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(LayOutRows(GridWith(c.used), 23), 23), c.shown) << c.what;
}

TEST(RowLayoutTest, ARowInOneAttributeOfBlanksIsBlankAndAnyMarkIsNot) {
  ScreenGrid grid = GridWith({24});
  for (int column = 1; column <= grid.width; ++column) grid.at(23, column) = Cell{0, 0x17};
  EXPECT_EQ(LayOutRows(grid, 23).liftedRow, 23) << "blanks and NULs on blue";
  grid.at(23, 80).attribute = 0x70;  // a reverse blank shows
  EXPECT_EQ(LayOutRows(grid, 23).top, -1);
  // Only the grid's width counts: a 40-column grid's unused cells are not looked at.
  grid.width = 40;
  EXPECT_EQ(LayOutRows(grid, 23).liftedRow, 23);
}

TEST(RowLayoutTest, WindowRowIsTheInverseAndTheCoveredRowHasNone) {
  const RowLayout layouts[] = {LayOutRows(GridWith({}), 30), LayOutRows(GridWith({24}), 23),
                               LayOutRows(GridWith({23, 24}), 23)};
  for (const RowLayout& layout : layouts) {
    for (int y = 0; y < 23; ++y) EXPECT_EQ(layout.WindowRow(layout.GridRow(y)), y);
  }
  EXPECT_EQ(layouts[1].WindowRow(22), -1) << "row 23 under row 24's line";
  EXPECT_EQ(layouts[1].WindowRow(23), 22);
}

}  // namespace
}  // namespace quelt
