// Tests for the function-key panel at both column offsets.
#include "screens/menu_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/screen_text.h"
#include "platform/scripted_machine.h"

namespace quelt {
namespace {

using testing::Attributes;
using testing::ScreenRows;

struct PanelCase {
  int width;
  int16_t offset;
  std::vector<std::string> rows;  // rows 1 to 17
};

// The panel's rows at offset 0; at another offset each written row is shifted.
const std::vector<std::string> kPanelRows = {
    "~",
    "~",
    "  1 Display utility: screen",
    "  2 Display utility: fields",
    "  3 Cmd window: frame",
    "  4 Cmd window: interior",
    "  5 Main screen: menu",
    "  6 Message stripe",
    "  7 Col headings stripe",
    "  8 Output window",
    "  9 Cmd window edit default",
    " 10 Write to file & exit",
    "~",
    " <esc> No change & quit",
    "~",
    "   Enter PF# or <esc>:",
    ""};

std::vector<std::string> Shifted(int offset) {
  std::vector<std::string> rows = kPanelRows;
  for (size_t row = 2; row < rows.size(); ++row) {
    if (rows[row] != "~" && !rows[row].empty()) rows[row].insert(0, static_cast<size_t>(offset), ' ');
  }
  return rows;
}

// Row 1 and the skipped rows 2, 13 and 15 hold "~" before the panel is drawn,
// which must survive; the panel is drawn in 2 on 1 over a screen of 7 on 0.
TEST(MenuPanel, WritesItsLinesShiftedByTheOffset) {
  const std::vector<PanelCase> cases = {{40, 0, Shifted(0)}, {80, 19, Shifted(19)}};
  for (const PanelCase& panel : cases) {
    SCOPED_TRACE(panel.offset);
    ScriptedMachine machine;
    TextConsole console(machine);
    console.Start();
    console.SetScreenWidth(panel.width);
    for (int row : {1, 2, 13, 15}) {
      console.MoveCursor(row, 1);
      console.WriteText("~");
    }
    console.MoveCursor(2, 1);
    console.SetColours(2, 1);
    MenuPanel(console, panel.offset);

    const ScreenGrid& grid = console.grid();
    const std::vector<std::string> rows = ScreenRows(grid);
    EXPECT_EQ(std::vector<std::string>(rows.begin(), rows.begin() + 17), panel.rows);
    EXPECT_EQ(grid.cursorRow, 17);
    EXPECT_EQ(grid.cursorColumn, 1);
    // The margin and the text take the caller's colours; skipped rows keep theirs.
    EXPECT_EQ(Attributes(grid, 3, 1, 1), "12");
    EXPECT_EQ(Attributes(grid, 16, panel.offset + 22, panel.offset + 22), "12");
    EXPECT_EQ(Attributes(grid, 13, 1, 2), "07 07");
    EXPECT_EQ(Attributes(grid, 3, panel.offset + 28, panel.offset + 28), "07");
  }
}

}  // namespace
}  // namespace quelt
