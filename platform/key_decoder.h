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
#include <string_view>
#include <vector>

#include "platform/key_stroke.h"

namespace quelt {

struct KeySequence {
  std::string bytes;
  KeyStroke stroke;
};

// An answer of the terminal: ESC [ ? (primary) or ESC [ > (secondary),
// parameters, and a final byte; its first parameter (-1 where it has none;
// capped at 99999). The device attributes answers end in c: the primary
// one, and the secondary, the terminal's identity.
struct TerminalAnswer {
  bool secondary = false;
  int first = -1;
  char final = 'c';
  bool IsDeviceAttributes() const { return final == 'c'; }
  bool operator==(const TerminalAnswer&) const = default;
};

// Control sequences are read by the terminal's own grammar, and each is one
// stroke however it is formed, so that no part of one can ever pass for typed
// characters:
//   CSI  ESC [, any bytes 20h..3Fh (parameters, then intermediates; out of
//        that order is still the one sequence), one final byte 40h..7Eh;
//   SS3  ESC O, any parameter bytes 30h..3Fh, one printable byte;
//   the linux console's ESC [ [ and one printable byte;
//   with legacyMouseReports, the X10 mouse report ESC [ M and exactly three
//        bytes of any value, ahead of any table entry.
// The stroke is the key of a table entry that covers the sequence: its
// bytes exactly, or more where a terminal's key runs past the grammar
// (ESC [ O H); an entry shorter than the sequence never cuts it. Else it is a
// click for a mouse report of a first-button press alone (SGR: ESC [ < 0 ;
// column ; row M; X10: the three bytes 32, 32 + column, 32 + row), the
// terminal's 1-based cell; else a stroke without a key (0, 0). Releases,
// other buttons, the wheel, motion, modified clicks and malformed reports
// are such strokes without a key, like unknown keys (ESC [ 1 ; 5 P).
// A byte outside the grammar (a control byte, DEL, ESC, a byte above 7Eh)
// ends the sequence before itself: what came so far is one stroke as above,
// and the byte is decoded afresh, an ESC starting a new sequence. So does the
// escape delay: a sequence cut by a pause is one stroke (a table key or no
// key, never Esc), and what comes after the pause is new input. A sequence
// still unfinished after 32 bytes is read on to its end without keeping
// more, and is one stroke without a key.
//
// Other bytes go through the table, longest match winning; where two
// entries have the same bytes the earlier one wins. Bytes no entry covers
// are decoded by fixed rules: ASCII and control bytes, Alt+key (ESC and a
// printable character), UTF-8 characters through code page 437 (a broken
// or unshown one is a stroke without a key), and Alt+Enter, Alt+Backspace
// and Alt+Tab (ESC and CR, LF, BS, DEL or Tab), each one (0, 0) stroke.
// Byte 0 (Ctrl+@) gives (0, 3), as Ctrl+2 does on a PC.
//
// The terminal's answers are no key strokes: a control sequence whose first
// byte after ESC [ is '?' or '>' (the device attributes, a mode report) is
// only ever sent by the terminal, gives no stroke, and is never cut by the
// escape delay, so that an answer slowed on its way can never pass for keys;
// except where the table has keys that begin with those bytes.
// Each is kept for NextAnswer, with its first parameter and final byte; the
// rest of an answer is read and not kept.
//
// The 8-bit control sequence introducer, byte 9Bh, is read as ESC [ wherever
// it does not continue a UTF-8 character, so that a terminal set to 8-bit
// controls has its answers, reports and keys taken as the 7-bit ones.
//
// Every byte fed ends up in exactly one stroke or answer, at the latest at
// TimeOut(), except the bytes of an answer still under way. An answer cut
// by a byte outside the grammar is kept with final byte 0.
class KeyDecoder {
 public:
  // legacyMouseReports: the terminal sends X10 mouse reports (ESC [ M and
  // three bytes), so ESC [ M starts one rather than being a sequence of its own.
  explicit KeyDecoder(std::vector<KeySequence> table, bool legacyMouseReports = false);

  // Adds one byte from the terminal.
  void Feed(uint8_t byte);
  // A completed key stroke, in the order typed.
  std::optional<KeyStroke> Next();
  // True when Next() has a stroke to give.
  bool Ready() const { return !ready_.empty(); }
  // An answer of the terminal, in the order they came.
  std::optional<TerminalAnswer> NextAnswer();
  // True while bytes are held that could still grow into a longer sequence
  // and the escape delay would end it (an answer under way waits).
  bool Pending() const;
  // No more bytes came within the escape delay: resolves everything held.
  void TimeOut();
  // The bytes held of a sequence not yet ended (empty when none is), such
  // as the first bytes of a mouse report whose rest has not come (of an
  // answer under way, its start: ESC [ and ? or >); and their end, for
  // someone else has taken them and the rest, a release to come included.
  std::string_view Held() const { return held_; }
  void ForgetHeld();
  // True while a mouse button is held: a press was reported whose release
  // has not come (clicks are reported on the press, so the release is still
  // to come).
  bool ButtonDown() const { return buttonDown_; }

 private:
  void Decode(bool timedOut);
  void EndOverLong();
  bool ContinuesCharacter() const;
  void FeedAnswer(uint8_t byte);

  std::map<std::string, KeyStroke, std::less<>> table_;
  bool legacyMouseReports_;
  std::string held_;
  // The byte after ESC ('[' or 'O') of a control sequence grown past the
  // bytes kept, whose rest is being read and dropped; 0 when there is none.
  char overLong_ = 0;
  std::deque<KeyStroke> ready_;
  // The answer being read, while held_ is its start (ESC [ and ? or >).
  bool inAnswer_ = false;
  TerminalAnswer answer_;
  bool firstParameterDone_ = false;
  std::deque<TerminalAnswer> answers_;
  bool buttonDown_ = false;
};

// The fixed part of every table: common xterm, VT and linux console
// sequences, DEL, and Alt+1..Alt+0 as F1..F10 for terminals that keep the
// function keys for themselves.
std::vector<KeySequence> BuiltinKeySequences();

}  // namespace quelt
