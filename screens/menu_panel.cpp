// The function-key panel: fifteen lines written one after another, the
// empty ones only moving the cursor on.
#include "screens/menu_panel.h"

#include <array>
#include <string>
#include <string_view>

#include "shared/run_state.h"

namespace quelt {
namespace {

// An empty entry writes nothing at all, not even the offset blanks. Lines
// 1 to 8 name the screen items, each after its function key's number.
const std::array<std::string, 15> kPanelLines = [] {
  std::array<std::string, 15> lines = {
      "",
      "", "", "", "", "", "", "", "",
      "  9 Cmd window edit default",
      " 10 Write to file & exit",
      "",
      " <esc> No change & quit",
      "",
      "   Enter PF# or <esc>:",
  };
  for (int item = 1; item <= kItems; ++item) {
    const auto index = static_cast<size_t>(item);
    lines[index] = "  " + std::to_string(item) + " " + kScreenItemNames[index - 1];
  }
  return lines;
}();

}  // namespace

// The panel's first line is written on row 2.
constexpr int kFirstRow = 2;

std::string_view MenuPanelLine(int row) {
  const int index = row - kFirstRow;
  return index >= 0 && index < static_cast<int>(kPanelLines.size()) ? kPanelLines[static_cast<size_t>(index)] : "";
}

void MenuPanel(TextConsole& console, int columnOffset) {
  const std::string margin(static_cast<std::size_t>(columnOffset), ' ');
  for (std::string_view line : kPanelLines) {
    if (line.empty()) {
      console.WriteLine("");
      continue;
    }
    // Joined first, so the margin takes the caller's colours as one text.
    console.WriteLine(margin + std::string(line));
  }
}

}  // namespace quelt
