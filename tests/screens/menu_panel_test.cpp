// Tests for the function-key panel at both column offsets.
#include "screens/menu_panel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/screens/screen_text.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::Attributes;
using testing::ScreenRows;

struct PanelCase {
  int width;
  int16_t offset;
  std::vector<std::string> rows;  // rows 1 to 17
};

// Row 1 and the skipped rows 2, 13 and 15 hold "~" before the panel is drawn,
// which must survive; the panel is drawn in 2 on 1 over a screen of 7 on 0.
TEST(MenuPanel, WritesItsLinesShiftedByTheOffset) {
  const std::string m(19, ' ');
  const std::vector<PanelCase> cases = {
      {40, 0,
       {"~",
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
        ""}},
      {80, 19,
       {"~",
        "~",
        m + "  1 Display utility: screen",
        m + "  2 Display utility: fields",
        m + "  3 Cmd window: frame",
        m + "  4 Cmd window: interior",
        m + "  5 Main screen: menu",
        m + "  6 Message stripe",
        m + "  7 Col headings stripe",
        m + "  8 Output window",
        m + "  9 Cmd window edit default",
        m + " 10 Write to file & exit",
        "~",
        m + " <esc> No change & quit",
        "~",
        m + "   Enter PF# or <esc>:",
        ""}},
  };
  for (const PanelCase& panel : cases) {
    SCOPED_TRACE(panel.offset);
    testing::ScriptedRun scripted;
    quelt::Run run(scripted.machine, scripted.fileSystem);
    TextConsole& console = run.console;
    console.Start();
    console.SetScreenWidth(panel.width);
    for (int row : {1, 2, 13, 15}) {
      console.MoveCursor(row, 1);
      console.WriteText("~");
    }
    console.MoveCursor(2, 1);
    console.SetColours(2, 1);
    run.state.ColumnOffset = panel.offset;
    MenuPanel(run);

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
