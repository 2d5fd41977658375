// One key stroke as the PC keyboard reports it: a character code (0 for keys
// that carry no character) and a scan code; or a mouse click on the screen.
// With it the scan codes and the strokes by name, the one home of both.
#pragma once

#include <cstdint>

namespace quelt {

struct KeyStroke {
  uint8_t character = 0;
  uint8_t scan = 0;
  // A mouse click is a stroke without a key (both codes 0) that names the
  // cell clicked, 1-based: the terminal's cell as the decoder gives it, the
  // grid's cell as the machine hands it on. 0 for every key.
  uint16_t clickRow = 0;
  uint16_t clickColumn = 0;

  bool IsClick() const { return clickRow != 0; }
  bool operator==(const KeyStroke&) const = default;
};

// PC scan codes of the keys the program and its tests name.
namespace scan {
constexpr uint8_t kEsc = 1;
constexpr uint8_t kBackspace = 14;
constexpr uint8_t kTab = 15;
constexpr uint8_t kEnter = 28;
constexpr uint8_t kHome = 71;
constexpr uint8_t kUp = 72;
constexpr uint8_t kPageUp = 73;
constexpr uint8_t kLeft = 75;
constexpr uint8_t kRight = 77;
constexpr uint8_t kEnd = 79;
constexpr uint8_t kDown = 80;
constexpr uint8_t kPageDown = 81;
constexpr uint8_t kInsert = 82;
constexpr uint8_t kDelete = 83;

// Function keys: F1..F10 run on from 59, F11 and F12 from 133, as the
// enhanced keyboard added them later.
constexpr uint8_t kF1 = 59;
constexpr uint8_t kF11 = 133;
// The scan code of Fn for n in 1..12; 0 (no key) for any other n.
constexpr uint8_t FunctionKey(int n) {
  if (n >= 1 && n <= 10) return static_cast<uint8_t>(kF1 + n - 1);
  if (n == 11 || n == 12) return static_cast<uint8_t>(kF11 + n - 11);
  return 0;
}
constexpr uint8_t kF2 = FunctionKey(2);
constexpr uint8_t kF3 = FunctionKey(3);
constexpr uint8_t kF4 = FunctionKey(4);
constexpr uint8_t kF5 = FunctionKey(5);
constexpr uint8_t kF6 = FunctionKey(6);
constexpr uint8_t kF7 = FunctionKey(7);
constexpr uint8_t kF8 = FunctionKey(8);
constexpr uint8_t kF9 = FunctionKey(9);
constexpr uint8_t kF10 = FunctionKey(10);
constexpr uint8_t kF12 = FunctionKey(12);
}  // namespace scan

// Key strokes by name, as the decoder's tables, the terminal and the tests
// name them.
namespace keys {
constexpr KeyStroke Key(uint8_t scanCode) { return KeyStroke{0, scanCode}; }
constexpr KeyStroke F(int n) { return Key(scan::FunctionKey(n)); }
constexpr KeyStroke Char(char c) { return KeyStroke{static_cast<uint8_t>(c), 0}; }
constexpr KeyStroke Click(int row, int column) {
  return KeyStroke{0, 0, static_cast<uint16_t>(row), static_cast<uint16_t>(column)};
}
constexpr KeyStroke None{};  // a stroke of no key: unknown, or a click off the grid
constexpr KeyStroke Esc{27, scan::kEsc};
constexpr KeyStroke Enter{13, scan::kEnter};
constexpr KeyStroke Backspace{8, scan::kBackspace};
constexpr KeyStroke Tab{9, scan::kTab};
constexpr KeyStroke CtrlC{3, 46};  // character 3 on the C key
constexpr KeyStroke CtrlL{12, 38};  // character 12 on the L key
constexpr KeyStroke Up = Key(scan::kUp);
constexpr KeyStroke Down = Key(scan::kDown);
constexpr KeyStroke Left = Key(scan::kLeft);
constexpr KeyStroke Right = Key(scan::kRight);
constexpr KeyStroke Home = Key(scan::kHome);
constexpr KeyStroke End = Key(scan::kEnd);
constexpr KeyStroke PageUp = Key(scan::kPageUp);
constexpr KeyStroke PageDown = Key(scan::kPageDown);
constexpr KeyStroke Insert = Key(scan::kInsert);
constexpr KeyStroke Delete = Key(scan::kDelete);
}  // namespace keys

}  // namespace quelt
