// The editors' menu: the key wait and a table from key codes to actions,
// tried in the order Esc, F10, F9, F1-F8. Codes in no range are ignored
// without a sound, whatever key produced them.
#include "screens/editor_menu.h"

#include <array>

#include "console/key_reader.h"
#include "driver/endings.h"
#include "driver/startup_file.h"

namespace quelt {
namespace {

constexpr int kMenuWaitRow = 16;
constexpr int kMenuWaitColumn = 25;
constexpr int kIndicatorRow = 11;
constexpr int kValueColumn = 30;

using MenuAction = void (*)(Run&, const EditorScreen&, int16_t keyCode);

void Quit(Run& run, const EditorScreen&, int16_t) { QuitWithoutWriting(run); }

void Write(Run& run, const EditorScreen&, int16_t) { WriteStartupFile(run); }

// Only the indicator changes; the item rows stay as they are.
void ToggleEditDefault(Run& run, const EditorScreen& screen, int16_t) {
  run.state.EditDefault = !run.state.EditDefault;
  DrawEditDefaultIndicator(run, screen);
}

void EditItem(Run& run, const EditorScreen& screen, int16_t keyCode) {
  run.state.SelectedItem = static_cast<int16_t>(-58 - keyCode);
  screen.editItem(run);
  screen.drawItemRows(run);
  DrawEditDefaultIndicator(run, screen);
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

void WaitForKey(Run& run, const EditorScreen& screen, int16_t& keyCode) {
  run.console.MoveCursor(kMenuWaitRow, screen.columnOffset + kMenuWaitColumn, 1);
  ReadKey(run.console, keyCode);
}

}  // namespace

void DrawEditDefaultIndicator(Run& run, const EditorScreen& screen) {
  run.console.SetColours(screen.indicatorForeground, 0);
  run.console.MoveCursor(kIndicatorRow, screen.columnOffset + kValueColumn);
  run.console.WriteText(run.state.EditDefault ? "INSERT " : "REPLACE");
}

void HandleMenuKey(Run& run, const EditorScreen& screen, int16_t keyCode) {
  for (const MenuKeyRange& range : kMenuKeys) {
    if (keyCode < range.low || keyCode > range.high) continue;
    range.action(run, screen, keyCode);
    return;
  }
}

void RunEditorMenu(Run& run, const EditorScreen& screen) {
  screen.drawItemRows(run);
  DrawEditDefaultIndicator(run, screen);
  for (;;) {
    int16_t keyCode = 0;
    WaitForKey(run, screen, keyCode);
    HandleMenuKey(run, screen, keyCode);
  }
}

}  // namespace quelt
