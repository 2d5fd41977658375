// The key reader: one key stroke as a signed KeyCode. Character keys give
// their code taken as a signed byte; keys without a character give minus
// their scan code (F1 -59 ... F10 -68).
#pragma once

#include <cstdint>

#include "console/text_console.h"
#include "platform/key_stroke.h"

namespace quelt {

namespace keycode {
constexpr int16_t kEsc = 27;
constexpr int16_t kEnter = 13;
constexpr int16_t kBackspace = 8;
constexpr int16_t kF1 = -59;
constexpr int16_t kF8 = -66;
constexpr int16_t kF9 = -67;
constexpr int16_t kF10 = -68;
// 1..10 for the key codes of F1..F10, else 0.
constexpr int FunctionKeyNumber(int16_t keyCode) { return keyCode <= kF1 && keyCode >= kF10 ? kF1 + 1 - keyCode : 0; }
}  // namespace keycode

int16_t KeyCodeOf(KeyStroke stroke);

// Waits for a key stroke, takes it and stores its KeyCode.
void ReadKey(TextConsole& console, int16_t& keyCode);
// As ReadKey, for a menu that acts on function keys: a character of code
// 128 or more, whose signed code may equal a function key's, gives 0, which
// no menu acts on. Typed or pasted text then never acts as F1..F10.
void ReadCommandKey(TextConsole& console, int16_t& keyCode);
// Takes a waiting key stroke, if any; with none, leaves keyCode alone.
void PeekKey(TextConsole& console, int16_t& keyCode);

}  // namespace quelt
