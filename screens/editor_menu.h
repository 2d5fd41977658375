// The menu that both attribute editors run after drawing their screen: the
// item rows and the edit-default indicator, then one key at a time.
#pragma once

#include "driver/run.h"

namespace quelt {

// What differs between the two editors at the menu.
struct EditorScreen {
  int columnOffset = 0;         // added to the key wait's and indicator's columns
  int indicatorForeground = 7;  // on background 0
  void (*drawItemRows)(Run&) = nullptr;
  // Edits state.SelectedItem; the menu redraws the rows afterwards.
  void (*editItem)(Run&) = nullptr;
};

// The word "INSERT " or "REPLACE" at row 11, column offset + 30.
void DrawEditDefaultIndicator(Run& run, const EditorScreen& screen);

// Draws the item rows and the indicator, then waits for keys until Esc ends
// the run or F10 writes the start-up file.
[[noreturn]] void RunEditorMenu(Run& run, const EditorScreen& screen);

// Acts on one key code read at the menu; returns unless the run ends.
void HandleMenuKey(Run& run, const EditorScreen& screen, int16_t keyCode);

}  // namespace quelt
