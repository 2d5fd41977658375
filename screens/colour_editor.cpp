// The colour attribute editor (multi-colour monitor, 40 columns): each item
// as a foreground 0..15 and a background 0..7, shown as numbers and as an
// "X" in those colours. Its columns are fixed.
#include <optional>
#include <string>

#include "screens/editor_menu.h"
#include "screens/editors.h"
#include "screens/field_entry.h"
#include "screens/menu_panel.h"

namespace quelt {
namespace {

constexpr int kKind = kMultiColourMonitor;
constexpr int kPanelForeground = 9;
constexpr int kValueColumn = 30;
constexpr int kForegroundField = 31;
constexpr int kBackgroundField = 36;
constexpr int kFieldWidth = 3;
constexpr int16_t kHighestForeground = 15;
constexpr int16_t kHighestBackground = 7;

void DrawColourStrip(TextConsole& console) {
  console.MoveCursor(22, 2);
  for (int colour = 1; colour <= 15; ++colour) {
    console.SetColours(colour);
    console.WriteText(" " + std::to_string(colour));
  }
}

void DrawFixedParts(Run& run) {
  TextConsole& console = run.console;
  console.SetColours(4);
  console.WriteLine(" PF   Attribute             Fore Back");
  console.SetColours(kPanelForeground);
  MenuPanel(run);
  console.SetColours(7);
  console.MoveCursor(19, 1);
  console.WriteLine("            Legal values:   0-15  0-7");
  DrawColourStrip(console);
  console.MoveCursor(24, 5);
  console.SetColours(7);
  console.WriteText("Black=0  Gray=8  Default=<esc>");
}

void DrawItemRows(Run& run) {
  TextConsole& console = run.console;
  for (int item = 1; item <= kItems; ++item) {
    const int value = run.state.CurrentAttributes.at(kKind, item);
    const int foreground = value % 16;
    const int background = value / 16;
    console.MoveCursor(item + 2, kValueColumn);
    console.SetColours(kPanelForeground, 0);
    console.WriteNumberField({foreground, background});
    console.SetColours(foreground, background);
    console.WriteText("X");
  }
}

// Enters one component until it lies in 0..highest; empty after Esc.
std::optional<int16_t> EnterComponent(Run& run, int column, int16_t kept, int16_t highest) {
  FieldVariables& field = run.state.field;
  for (;;) {
    field.FieldColumn = static_cast<int16_t>(column);
    field.FieldWidth = kFieldWidth;
    FieldEntry(run);
    if (EndedWithEsc(field)) return std::nullopt;
    const std::optional<int16_t> value = EnteredValue(field, kept);
    if (value && *value >= 0 && *value <= highest) return value;
    run.console.Beep();
  }
}

// Esc in either field restores the built-in pair; a foreground accepted
// before it is dropped.
void EditItem(Run& run) {
  run.console.SetColours(kPanelForeground, 0);
  const int item = run.state.SelectedItem;
  int16_t& cell = run.state.CurrentAttributes.at(kKind, item);
  const int16_t builtin = run.state.DefaultAttributes.at(kKind, item);
  const auto foreground = EnterComponent(run, kForegroundField, cell % 16, kHighestForeground);
  if (!foreground) {
    cell = builtin;
    return;
  }
  const auto background = EnterComponent(run, kBackgroundField, cell / 16, kHighestBackground);
  if (!background) {
    cell = builtin;
    return;
  }
  cell = static_cast<int16_t>(*background * 16 + *foreground);
}

}  // namespace

void ColourAttributeEditor(Run& run) {
  run.state.DisplayKind = kKind;
  DrawFixedParts(run);
  const EditorScreen screen{0, kPanelForeground, DrawItemRows, EditItem};
  RunEditorMenu(run, screen);
}

}  // namespace quelt
