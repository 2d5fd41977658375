// The key reader: one key stroke as a signed KeyCode. Character keys give
// their code taken as a signed byte; keys without a character give minus
// their scan code (F1 -59 ... F10 -68).
#pragma once

#include <cstdint>

#include "console/text_console.h"
#include "platform/key_stroke.h"

namespace quelt {

namespace keycode {
// The KeyCode of a key without a character: minus its scan code, the scan
// code taken as a signed byte.
constexpr int16_t OfScan(uint8_t scanCode) { return static_cast<int16_t>(-static_cast<int8_t>(scanCode)); }

constexpr int16_t kEsc = 27;
constexpr int16_t kEnter = 13;
constexpr int16_t kBackspace = 8;

// The KeyCode of Fn: -59 for F1 ... -68 for F10. F11 and F12 give 123 and
// 122, as their scan codes read as signed bytes; any other n gives 0.
constexpr int16_t FunctionKey(int n) { return OfScan(scan::FunctionKey(n)); }
constexpr int16_t kF1 = FunctionKey(1);
constexpr int16_t kF2 = FunctionKey(2);
constexpr int16_t kF3 = FunctionKey(3);
constexpr int16_t kF4 = FunctionKey(4);
constexpr int16_t kF5 = FunctionKey(5);
constexpr int16_t kF6 = FunctionKey(6);
constexpr int16_t kF7 = FunctionKey(7);
constexpr int16_t kF8 = FunctionKey(8);
constexpr int16_t kF9 = FunctionKey(9);
constexpr int16_t kF10 = FunctionKey(10);

// n for the KeyCode of Fn, F1..F10; 0 for any other KeyCode. The KeyCode
// alone decides, so a character key whose code reads as -59..-68 counts too.
constexpr int FunctionKeyNumber(int16_t keyCode) { return keyCode <= kF1 && keyCode >= kF10 ? kF1 - keyCode + 1 : 0; }
}  // namespace keycode

int16_t KeyCodeOf(KeyStroke stroke);

// Waits for a key stroke, takes it and stores its KeyCode, for a menu that
// acts on function keys: a character of code 128 or more, whose signed code
// may equal a function key's, gives 0, which no menu acts on. Typed or
// pasted text then never acts as F1..F10.
// The stroke itself is returned too, so that a menu can act on a click.
KeyStroke ReadCommandKey(TextConsole& console, int16_t& keyCode);

}  // namespace quelt
