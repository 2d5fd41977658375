// One key stroke as the PC keyboard reports it: a character code (0 for keys
// that carry no character) and a scan code.
#pragma once

#include <cstdint>

namespace quelt {

struct KeyStroke {
  uint8_t character = 0;
  uint8_t scan = 0;
  bool operator==(const KeyStroke&) const = default;
};

// PC scan codes of the keys the program and its tests name.
namespace scan {
constexpr uint8_t kEsc = 1;
constexpr uint8_t kBackspace = 14;
constexpr uint8_t kTab = 15;
constexpr uint8_t kEnter = 28;
constexpr uint8_t kF1 = 59;  // F1..F10 are 59..68
constexpr uint8_t kF10 = 68;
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
constexpr uint8_t kF11 = 133;
constexpr uint8_t kF12 = 134;
}  // namespace scan

}  // namespace quelt
