// Test support: a whole scripted run that reaches the editor of one display
// kind (monochrome adapter, or a colour adapter answered n or y).
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "tests/screens/screen_text.h"
#include "tests/support/scratch.h"

namespace quelt::testing {

struct EditorRun : ScriptedRun {
  explicit EditorRun(DisplayKind kind, const std::string& startupFile = "")
      : ScriptedRun(kind == DisplayKind::kMonochromeAdapter), kind(kind) {
    if (!startupFile.empty()) dir.Write("KORVANE.INI", startupFile);
  }
  // Any key at the title, the answer the kind needs, then the script.
  RunOutcome Go(const Script& script) {
    machine.Press(keys::Enter);
    if (kind != DisplayKind::kMonochromeAdapter) machine.Type(kind == DisplayKind::kMultiColourMonitor ? "y" : "n");
    Queue(machine, script);
    return ScriptedRun::Go();
  }
  // The screen at the editor's n-th key wait (0 is its first).
  const ScreenGrid& Wait(std::size_t n) const {
    return machine.presented().at((kind == DisplayKind::kMonochromeAdapter ? 1 : 2) + n);
  }
  int Offset() const { return kind == DisplayKind::kMonochromeAdapter ? 19 : 0; }
  // The item's value for the kind in force, and for all three kinds.
  int16_t Attribute(int item) const { return run->state.currentAttributes.at(kind, item); }
  std::array<int16_t, 3> Kinds(int item) const {
    const AttributeTable& table = run->state.currentAttributes;
    return {table.at(DisplayKind::kMonochromeAdapter, item), table.at(DisplayKind::kSingleColourMonitor, item), table.at(DisplayKind::kMultiColourMonitor, item)};
  }

  DisplayKind kind;
};

}  // namespace quelt::testing
