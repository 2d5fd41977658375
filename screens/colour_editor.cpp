// The colour attribute editor (multi-colour monitor, 40 columns): each item
// as a foreground 0..15 and a background 0..7, shown as numbers and as an
// "X" in those colours. Its columns are fixed.
#include <optional>
#include <string>

#include "screens/editor_menu.h"
#include "screens/editors.h"
#include "screens/field_entry.h"
#include "shared/legal_values.h"
#include "screens/menu_panel.h"

namespace quelt {
namespace {

constexpr DisplayKind kKind = DisplayKind::kMultiColourMonitor;
constexpr int kPanelForeground = 9;
constexpr int kForegroundField = 31;
constexpr int kBackgroundField = 36;
constexpr int kFieldWidth = 3;

void DrawColourStrip(TextConsole& console) {
  console.MoveCursor(22, 2);
  for (int colour = 1; colour <= 15; ++colour) {
    console.SetColours(colour);
    console.WriteText(" " + std::to_string(colour));
  }
}

void DrawFixedParts(TextConsole& console) {
  console.SetColours(4);
  console.WriteLine(" PF   Attribute             Fore Back");
  console.SetColours(kPanelForeground);
  MenuPanel(console, 0);
  console.SetColours(7);
  console.MoveCursor(19, 1);
  console.WriteLine("            Legal values:   0-15  0-7");
  DrawColourStrip(console);
  console.MoveCursor(24, 5);
  console.SetColours(7);
  console.WriteText("Black=0  Gray=8  Default=<esc>");
}

void DrawItemRows(TextConsole& console, const RunState& state) {
  for (int item = 1; item <= kItems; ++item) {
    const int value = state.currentAttributes.at(kKind, item);
    const int foreground = value % 16;
    const int background = value / 16;
    console.MoveCursor(item + 2, kValueColumn);
    console.SetColours(kPanelForeground, 0);
    console.WriteNumberField({foreground, background});
    console.SetColours(foreground, background);
    console.WriteText("X");
  }
}

// Enters one component of `item` until it is legal; empty after Esc.
std::optional<int16_t> EnterComponent(TextConsole& console, int item, int column, int16_t kept,
                                      bool (*legal)(int16_t)) {
  for (;;) {
    const FieldOutcome entered = FieldEntry(console, {item + 2, column, kFieldWidth});
    if (entered.ending == FieldEnding::kReset) return std::nullopt;
    // A kept component is judged too: the file may have given any byte.
    const int16_t value = entered.ending == FieldEnding::kKeep ? kept : entered.value;
    if (entered.ending != FieldEnding::kBadNumber && legal(value)) return value;
    console.Beep();
  }
}

// Esc in either field restores the built-in pair; a foreground accepted
// before it is dropped.
void EditItem(TextConsole& console, RunState& state, int item) {
  console.SetColours(kPanelForeground, 0);
  int16_t& cell = state.currentAttributes.at(kKind, item);
  const int16_t builtin = state.defaultAttributes.at(kKind, item);
  const auto foreground = EnterComponent(console, item, kForegroundField, cell % 16, LegalForeground);
  if (!foreground) {
    cell = builtin;
    return;
  }
  // 0 on 0 would be written as 0, which a reading does not take back: the
  // background is asked for again.
  for (;;) {
    const auto background = EnterComponent(console, item, kBackgroundField, cell / 16, LegalBackground);
    if (!background) {
      cell = builtin;
      return;
    }
    if (LegalColourPair(*foreground, *background)) {
      cell = ColourAttribute(*foreground, *background);
      return;
    }
    console.Beep();
  }
}

}  // namespace

EditorEnding ColourAttributeEditor(TextConsole& console, RunState& state) {
  DrawFixedParts(console);
  const EditorScreen screen{0, kPanelForeground, DrawItemRows, EditItem};
  return RunEditorMenu(console, state, screen);
}

}  // namespace quelt
