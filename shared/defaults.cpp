// The built-in attribute table. Rows are screen items in menu order, columns
// the display kinds: monochrome adapter, single-colour monitor, multi-colour.
#include "shared/defaults.h"

namespace quelt {

namespace {

constexpr int16_t kBuiltin[kItems][kKinds] = {
    {7, 7, 30},       // Display utility: screen
    {112, 112, 12},   // Display utility: fields
    {15, 15, 78},     // Cmd window: frame
    {7, 7, 71},       // Cmd window: interior
    {112, 112, 103},  // Main screen: menu
    {112, 112, 88},   // Message stripe
    {1, 7, 112},      // Col headings stripe
    {112, 112, 30},   // Output window
};

}  // namespace

int16_t BuiltinAttribute(DisplayKind kind, int item) { return kBuiltin[item - 1][KindIndex(kind)]; }

void FillBuiltinAttributes(RunState& state) {
  for (int item = 1; item <= kItems; ++item) {
    for (const DisplayKind kind : kDisplayKinds) {
      state.defaultAttributes.at(kind, item) = BuiltinAttribute(kind, item);
      state.currentAttributes.at(kind, item) = state.defaultAttributes.at(kind, item);
    }
  }
}

}  // namespace quelt
