// The editors' menu: the key wait and a table from key codes to actions,
// tried in the order Esc, F10, F9, F1-F8. Codes in no range are ignored
// without a sound, whatever key produced them.
#include "screens/editor_menu.h"

#include <array>
#include <string>

#include "console/key_reader.h"
#include "screens/menu_panel.h"

namespace quelt {
namespace {

constexpr int kMenuWaitRow = 16;
constexpr int kMenuWaitColumn = 25;
constexpr int kIndicatorRow = 11;

struct MenuContext {
  TextConsole& console;
  RunState& state;
  const EditorScreen& screen;
};

using MenuAction = std::optional<EditorEnding> (*)(MenuContext&, int16_t keyCode);

std::optional<EditorEnding> Quit(MenuContext&, int16_t) { return EditorEnding::kQuit; }

std::optional<EditorEnding> Write(MenuContext&, int16_t) { return EditorEnding::kWrite; }

// Only the indicator changes; the item rows stay as they are.
std::optional<EditorEnding> ToggleEditDefault(MenuContext& menu, int16_t) {
  menu.state.editMode = Toggled(menu.state.editMode);
  DrawEditDefaultIndicator(menu.console, menu.state, menu.screen);
  return std::nullopt;
}

std::optional<EditorEnding> EditItem(MenuContext& menu, int16_t keyCode) {
  menu.screen.editItem(menu.console, menu.state, keycode::FunctionKeyNumber(keyCode));
  menu.screen.drawItemRows(menu.console, menu.state);
  DrawEditDefaultIndicator(menu.console, menu.state, menu.screen);
  return std::nullopt;
}

struct MenuKeyRange {
  int16_t low;
  int16_t high;
  MenuAction action;
};

constexpr std::array<MenuKeyRange, 4> kMenuKeys = {{
    {keycode::kEsc, keycode::kEsc, Quit},
    {keycode::kF10, keycode::kF10, Write},
    {keycode::kF9, keycode::kF9, ToggleEditDefault},
    {keycode::kF8, keycode::kF1, EditItem},
}};

// The panel's lines a click acts on, by screen row, and the key each names.
struct ClickableLine {
  int row;
  int16_t keyCode;
};

constexpr std::array<ClickableLine, 11> kClickableLines = {{
    {3, keycode::kF1}, {4, keycode::kF2}, {5, keycode::kF3}, {6, keycode::kF4}, {7, keycode::kF5}, {8, keycode::kF6},
    {9, keycode::kF7}, {10, keycode::kF8}, {11, keycode::kF9}, {12, keycode::kF10}, {14, keycode::kEsc},
}};
constexpr int kIndicatorWidth = 7;

// The key a click at the menu stands for: a click on a panel line's text,
// or on the indicator (F9); 0 (nothing) anywhere else.
int16_t KeyCodeOfClick(const KeyStroke& click, const EditorScreen& screen) {
  const int column = click.clickColumn - screen.columnOffset;
  if (click.clickRow == kIndicatorRow && column >= kValueColumn && column < kValueColumn + kIndicatorWidth) {
    return keycode::kF9;
  }
  for (const ClickableLine& line : kClickableLines) {
    if (click.clickRow != line.row) continue;
    const int width = static_cast<int>(MenuPanelLine(line.row).size());
    return column >= 1 && column <= width ? line.keyCode : 0;
  }
  return 0;
}

int16_t WaitForKey(TextConsole& console, const EditorScreen& screen) {
  console.MoveCursor(kMenuWaitRow, screen.columnOffset + kMenuWaitColumn, 1);
  int16_t keyCode = 0;
  const KeyStroke stroke = ReadCommandKey(console, keyCode);
  return stroke.IsClick() ? KeyCodeOfClick(stroke, screen) : keyCode;
}

}  // namespace

void DrawEditDefaultIndicator(TextConsole& console, const RunState& state, const EditorScreen& screen) {
  console.SetColours(screen.indicatorForeground, 0);
  console.MoveCursor(kIndicatorRow, screen.columnOffset + kValueColumn);
  std::string word = WordsOf(state.editMode).shown;
  word.resize(kIndicatorWidth, ' ');
  console.WriteText(word);
}

std::optional<EditorEnding> HandleMenuKey(TextConsole& console, RunState& state, const EditorScreen& screen,
                                          int16_t keyCode) {
  MenuContext menu{console, state, screen};
  for (const MenuKeyRange& range : kMenuKeys) {
    if (keyCode < range.low || keyCode > range.high) continue;
    return range.action(menu, keyCode);
  }
  return std::nullopt;
}

EditorEnding RunEditorMenu(TextConsole& console, RunState& state, const EditorScreen& screen) {
  screen.drawItemRows(console, state);
  DrawEditDefaultIndicator(console, state, screen);
  for (;;) {
    const int16_t keyCode = WaitForKey(console, screen);
    if (const auto ending = HandleMenuKey(console, state, screen, keyCode)) return *ending;
  }
}

}  // namespace quelt
