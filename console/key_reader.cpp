// The key reader: key strokes as KeyCodes.
#include "console/key_reader.h"

namespace quelt {

int16_t KeyCodeOf(KeyStroke stroke) {
  if (stroke.character != 0) return static_cast<int8_t>(stroke.character);
  return keycode::OfScan(stroke.scan);
}

KeyStroke ReadCommandKey(TextConsole& console, int16_t& keyCode) {
  const KeyStroke stroke = console.ReadKeyStroke();
  keyCode = stroke.character >= 128 ? 0 : KeyCodeOf(stroke);
  return stroke;
}

}  // namespace quelt
