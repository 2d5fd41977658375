// The bytes that give the terminal back where curses cannot: in the signal
// handlers (the way out and the stop) and instead of curses' own ending when
// the window is larger than curses holds. Made from the terminal's capability
// strings for the window's current height, so they are remade after each
// size change.
#pragma once

#include <string>

namespace quelt {

// Capability strings as the terminfo entry has them, padding included; an
// absent one is empty.
struct GiveBackCapabilities {
  std::string sgr0;   // all attributes off
  std::string op;     // the terminal's own colours
  std::string csr;    // scroll region, from row %p1 to row %p2 (0-based)
  std::string cup;    // cursor to row %p1, column %p2 (0-based)
  std::string el;     // erase to the end of the line
  std::string cnorm;  // cursor shown, as normal
  std::string rmkx;   // keypad local
  std::string rmcup;  // back to the normal screen
};

// Mouse reports asked for: buttons (1000) in the SGR form (1006).
inline constexpr const char* kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
inline constexpr const char* kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";

// A capability string with its padding ("$<5>", "$<2*/>") taken out.
std::string WithoutPadding(const std::string& capability);

// What curses' ending does, as plain bytes for a window `rows` high: the
// mouse reports off (when they were asked for), attributes and colours
// off, the scroll region over the whole window, the cursor at the start of
// the last line with that line cleared, the cursor shown, keypad local,
// and the normal screen. Where the terminal has no normal screen of its
// own, the cursor stays on the last line, as after curses' ending.
std::string GiveBackBytes(const GiveBackCapabilities& caps, int rows, bool mouse);

}  // namespace quelt
