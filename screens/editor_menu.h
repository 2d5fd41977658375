// The menu that both attribute editors run after drawing their screen: the
// item rows and the edit-default indicator, then one key at a time.
#pragma once

#include <cstdint>
#include <optional>

#include "console/text_console.h"
#include "screens/editors.h"
#include "shared/run_state.h"

namespace quelt {

// The column, before the column offset, where the item rows' values and the
// edit-default indicator start.
constexpr int kValueColumn = 30;

// What differs between the two editors at the menu.
struct EditorScreen {
  int columnOffset = 0;         // added to the key wait's and indicator's columns
  int indicatorForeground = 7;  // on background 0
  void (*drawItemRows)(TextConsole&, const RunState&) = nullptr;
  // Edits one item, 1..8; the menu redraws the rows afterwards.
  void (*editItem)(TextConsole&, RunState&, int item) = nullptr;
};

// The word "INSERT " or "REPLACE" at row 11, column offset + 30.
void DrawEditDefaultIndicator(TextConsole& console, const RunState& state, const EditorScreen& screen);

// Draws the item rows and the indicator, then waits for keys until Esc or
// F10 ends the editor.
EditorEnding RunEditorMenu(TextConsole& console, RunState& state, const EditorScreen& screen);

// Acts on one key code read at the menu; an ending when the key ends the
// editor.
std::optional<EditorEnding> HandleMenuKey(TextConsole& console, RunState& state, const EditorScreen& screen,
                                          int16_t keyCode);

}  // namespace quelt
