// The key decoder: turns the raw bytes a terminal sends into PC key strokes.
// It does no input and keeps no clock: the terminal back end feeds bytes,
// waits out the escape delay while Pending() is true, and then calls
// TimeOut(), so everything here can be driven byte by byte from tests.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_stroke.h"

namespace quelt {

struct KeySequence {
  std::string bytes;
  KeyStroke stroke;
};

// Sequences in the table are matched first, longest match winning; where two
// entries have the same bytes the earlier one wins. Bytes no entry covers are
// decoded by fixed rules: ASCII and control bytes, Alt+key (ESC and a
// printable character), UTF-8 characters through code page 437, and unknown
// CSI / SS3 sequences and Alt+Enter, Alt+Backspace and Alt+Tab (ESC and CR,
// LF, BS, DEL or Tab), each consumed whole as one (0, 0) stroke. An SGR
// mouse report of a first-button press is a click stroke on the terminal's
// cell; any other mouse report is consumed and gives no stroke. Modified
// function keys such as ESC [1;5P are such unknown sequences. Byte 0
// (Ctrl+@) gives (0, 3), as Ctrl+2 does on a PC.
class KeyDecoder {
 public:
  explicit KeyDecoder(std::vector<KeySequence> table, bool legacyMouseReports = false);

  // Adds one byte from the terminal.
  void Feed(uint8_t byte);
  // A completed key stroke, in the order typed.
  std::optional<KeyStroke> Next();
  // True while bytes are held that could still grow into a longer sequence.
  bool Pending() const;
  // No more bytes came within the escape delay: resolves everything held.
  void TimeOut();

 private:
  void Decode(bool timedOut);

  std::map<std::string, KeyStroke, std::less<>> table_;
  std::string held_;
  std::deque<KeyStroke> ready_;
};

// The fixed part of every table: common xterm, VT and linux console
// sequences, DEL, and Alt+1..Alt+0 as F1..F10 for terminals that keep the
// function keys for themselves.
std::vector<KeySequence> BuiltinKeySequences();

}  // namespace quelt
