// The monochrome attribute editor (monochrome adapter at 80 columns, or a
// single-colour monitor at 40): each item as one attribute value from the
// legal renditions of the display kind, shown as a number and as an "X" in
// that attribute. The layout is shifted right by the column offset.
#include <array>
#include <optional>
#include <span>
#include <string_view>

#include "screens/editor_menu.h"
#include "screens/editors.h"
#include "screens/field_entry.h"
#include "shared/legal_values.h"
#include "screens/menu_panel.h"

namespace quelt {
namespace {

constexpr int kFieldWidth = 4;

// One sample of row 22, written after its own colours; an omitted colour
// stays as it was.
struct Sample {
  std::string_view text;
  std::optional<int> foreground;
  std::optional<int> background;
};

constexpr std::array<Sample, 5> kSamples = {{
    {"7 ", {}, {}},
    {"15 ", 15, {}},
    {"112", 0, 7},
    {" ", 7, 0},
    {"120", 8, 7},
}};

// Shown only on the monochrome adapter, where 1 and 9 are legal.
constexpr std::array<Sample, 4> kMonochromeSamples = {{
    {" ", 7, 0},
    {"1", 1, 0},
    {" ", 7, 0},
    {"9", 9, 0},
}};

void DrawSamples(TextConsole& console, std::span<const Sample> samples) {
  for (const Sample& sample : samples) {
    if (sample.foreground || sample.background) console.SetColours(sample.foreground, sample.background);
    console.WriteText(sample.text);
  }
}

void DrawFixedParts(TextConsole& console, const RunState& state) {
  const int offset = state.columnOffset;
  console.MoveCursor(1, offset + 1);
  console.WriteLine(" PF   Attribute             Parameter");
  MenuPanel(console, offset);
  console.MoveCursor(21, offset + 3);
  console.WriteText("Parameters:");
  console.MoveCursor(22, offset + 13);
  DrawSamples(console, kSamples);
  if (state.displayKind == DisplayKind::kMonochromeAdapter) DrawSamples(console, kMonochromeSamples);
  console.MoveCursor(23, offset + 13);
  console.SetColours(7, 0);
  console.WriteText("Default=<esc>");
}

void DrawItemRows(TextConsole& console, const RunState& state) {
  for (int item = 1; item <= kItems; ++item) {
    const int value = state.currentAttributes.at(state.displayKind, item);
    console.MoveCursor(item + 2, state.columnOffset + kValueColumn);
    console.SetColours(7, 0);
    console.WriteNumberField({value});
    console.SetColours(value % 16, value / 16);
    console.WriteText("X");
  }
}

// Entered until the value is legal for the kind in force; Esc restores the
// built-in value of that kind only. The colours stay 7 on 0, as the
// indicator left them.
void EditItem(TextConsole& console, RunState& state, int item) {
  const DisplayKind kind = state.displayKind;
  int16_t& cell = state.currentAttributes.at(kind, item);
  const FieldPlace place{item + 2, state.columnOffset + kValueColumn, kFieldWidth};
  for (;;) {
    const FieldOutcome entered = FieldEntry(console, place);
    if (entered.ending == FieldEnding::kReset) {
      cell = state.defaultAttributes.at(kind, item);
      return;
    }
    // A kept value is judged too: the file may have given any byte.
    const int16_t value = entered.ending == FieldEnding::kKeep ? cell : entered.value;
    if (entered.ending != FieldEnding::kBadNumber && LegalRendition(kind, value)) {
      cell = value;
      return;
    }
    console.Beep();
  }
}

}  // namespace

EditorEnding MonochromeAttributeEditor(TextConsole& console, RunState& state) {
  DrawFixedParts(console, state);
  const EditorScreen screen{state.columnOffset, 7, DrawItemRows, EditItem};
  return RunEditorMenu(console, state, screen);
}

}  // namespace quelt
