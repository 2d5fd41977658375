// The terminal type, looked up before anything is written to the terminal:
// what the entry can do, and the refusals where it cannot serve.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/terminal/give_back.h"

namespace quelt {

// How the program wants the terminal.
struct TerminalOptions {
  // NO_COLOR set and not empty counts as a monochrome display adapter.
  bool honourNoColor = true;
  // Drawn as the monochrome display adapter shows its screens (underline,
  // reverse, bold, no border), whatever colours the terminal has.
  bool monochromeAdapter = false;
  // A terminal with fewer than 8 colours is refused.
  bool needColours = false;
  // Mouse clicks reported, where the terminal's entry knows a mouse.
  bool mouse = true;
  // The PC colours in the terminal's own palette, as its theme has them,
  // rather than the nearest of the 256 colours every such terminal shares.
  bool ownPalette = false;
};

// What the terminal type tells before the screen is set up.
struct TerminalType {
  bool monochrome = false;
  bool mouse = false;
  GiveBackCapabilities giveBack;
  std::vector<KeySequence> keys;
};

// Looks the terminal type (TERM) up for the terminal `tty` with setupterm
// alone, so that a bad TERM is reported here instead of by the library's
// own exit, and every refusal comes before anything is written to the
// terminal. Nothing, and the one-line reason in `error`, where the type
// cannot serve. The entry is unloaded again either way.
std::optional<TerminalType> CheckTerminalType(int tty, const TerminalOptions& options, std::string& error);

}  // namespace quelt
