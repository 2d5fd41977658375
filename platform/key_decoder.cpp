// The key decoder: table matching first (found / partial / not a key), then
// fixed rules for ASCII, Alt+key, UTF-8 and unknown escape sequences.
#include "platform/key_decoder.h"

#include <array>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

namespace quelt {
namespace {

constexpr uint8_t kEscByte = 0x1B;
// An escape sequence that has not ended after this many bytes is given up as
// one unknown stroke, so a stream of garbage cannot grow the buffer.
constexpr size_t kMaxSequence = 32;

// The outcome of decoding the front of the held bytes: a stroke and how many
// bytes it takes, or length 0 when more bytes are needed to decide.
struct Match {
  size_t length = 0;
  KeyStroke stroke;
  bool silent = false;  // the bytes are taken and give no stroke at all
};
constexpr Match kWait{};

constexpr KeyStroke Key(uint8_t scanCode) { return {0, scanCode}; }
constexpr KeyStroke FunctionKey(int n) { return Key(scan::FunctionKey(n)); }

// ---- single bytes ----

// The US keyboard rows: a row's keys carry consecutive set-1 scan codes.
struct KeyRow {
  uint8_t firstScan;
  std::string_view keys;
};
constexpr KeyRow kKeyRows[] = {
    {2, "1234567890-="}, {2, "!@#$%^&*()_+"},  {16, "qwertyuiop[]"}, {16, "QWERTYUIOP{}"}, {30, "asdfghjkl;'`"},
    {30, "ASDFGHJKL:\"~"}, {43, "\\zxcvbnm,./"}, {43, "|ZXCVBNM<>?"},   {57, " "},
};

// Control bytes that are keys of their own rather than Ctrl+letter.
struct ControlKey {
  uint8_t byte;
  KeyStroke stroke;
};
constexpr ControlKey kControlKeys[] = {
    {0, {0, 3}},  // Ctrl+@ reads as Ctrl+2, as on a PC
    {8, {8, scan::kBackspace}},  {9, {9, scan::kTab}},      {10, {13, scan::kEnter}},
    {13, {13, scan::kEnter}},    {kEscByte, {27, scan::kEsc}}, {127, {8, scan::kBackspace}},
};

constexpr std::array<KeyStroke, 128> MakeAsciiStrokes() {
  std::array<KeyStroke, 128> strokes{};
  for (size_t c = 0; c < strokes.size(); ++c) strokes[c].character = static_cast<uint8_t>(c);
  for (const KeyRow& row : kKeyRows) {
    for (size_t i = 0; i < row.keys.size(); ++i) {
      strokes[static_cast<uint8_t>(row.keys[i])].scan = static_cast<uint8_t>(row.firstScan + i);
    }
  }
  // Ctrl+letter reports the letter's key.
  for (uint8_t c = 1; c <= 26; ++c) strokes[c].scan = strokes['a' + c - 1].scan;
  for (const ControlKey& key : kControlKeys) strokes[key.byte] = key.stroke;
  return strokes;
}
constexpr std::array<KeyStroke, 128> kAsciiStrokes = MakeAsciiStrokes();

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }
bool IsParameter(uint8_t c) { return c >= 0x30 && c <= 0x3F; }
bool IsIntermediate(uint8_t c) { return c >= 0x20 && c <= 0x2F; }
bool IsFinal(uint8_t c) { return c >= 0x40 && c <= 0x7E; }
uint8_t ByteAt(std::string_view held, size_t i) { return static_cast<uint8_t>(held[i]); }
// The control bytes of Enter (CR, and LF as Ctrl+J sends it), Backspace (BS,
// DEL) and Tab: after an ESC they are the Alt form of that key.
bool IsAltControlKey(uint8_t c) { return c == '\r' || c == '\n' || c == 0x08 || c == 0x7F || c == '\t'; }

Match Unknown(size_t length) { return {length, {}}; }

// Out of bytes in the middle of something: wait, unless the time is up or
// the sequence has grown too long, and then all of it is one unknown stroke.
Match Unfinished(std::string_view held, bool timedOut) {
  if (timedOut || held.size() >= kMaxSequence) return Unknown(held.size());
  return kWait;
}

// ---- escape sequences ----

// The linux console's function keys: ESC [ [ and one more byte.
Match DecodeLinuxKey(std::string_view held, bool timedOut) {
  if (held.size() < 4) return Unfinished(held, timedOut);
  return Unknown(IsPrintable(ByteAt(held, 3)) ? 4 : 3);
}

// An SGR mouse report, ESC [ < button ; column ; row and M (pressed) or m
// (released), `parameters` being what stands between "<" and the final
// byte. A press of the first button alone is a click on that cell; every
// other report (releases, other buttons, wheel, motion, modifiers) gives
// nothing, so that a scroll or a release never acts as a key.
Match DecodeSgrMouse(std::string_view parameters, uint8_t final, size_t length) {
  unsigned values[3] = {};
  size_t field = 0;
  for (const char c : parameters) {
    if (c == ';') {
      if (++field == 3) return {length, {}, true};
      continue;
    }
    if (c < '0' || c > '9' || values[field] > 0xFFFF) return {length, {}, true};
    values[field] = values[field] * 10 + static_cast<unsigned>(c - '0');
  }
  const bool click = final == 'M' && field == 2 && values[0] == 0 && values[1] >= 1 && values[2] >= 1 &&
                     values[1] <= 0xFFFF && values[2] <= 0xFFFF;
  if (!click) return {length, {}, true};
  return {length, KeyStroke{0, 0, static_cast<uint16_t>(values[2]), static_cast<uint16_t>(values[1])}};
}

// CSI: ESC [, parameter bytes, intermediate bytes, one final byte. A byte
// outside that grammar ends the sequence and is decoded afresh.
Match DecodeCsi(std::string_view held, bool timedOut) {
  if (held.size() > 2 && held[2] == '[') return DecodeLinuxKey(held, timedOut);
  bool inIntermediates = false;
  for (size_t i = 2; i < held.size(); ++i) {
    const uint8_t c = ByteAt(held, i);
    if (IsParameter(c) && !inIntermediates) continue;
    if (IsIntermediate(c)) {
      inIntermediates = true;
      continue;
    }
    if (held[2] == '<' && (c == 'M' || c == 'm') && !inIntermediates) {
      return DecodeSgrMouse(held.substr(3, i - 3), c, i + 1);
    }
    return Unknown(IsFinal(c) ? i + 1 : i);
  }
  return Unfinished(held, timedOut);
}

// SS3: ESC O and one byte; parameter bytes before it are taken along, as
// older terminals send modified keys as ESC O 5 P.
Match DecodeSs3(std::string_view held, bool timedOut) {
  for (size_t i = 2; i < held.size(); ++i) {
    const uint8_t c = ByteAt(held, i);
    if (IsParameter(c)) continue;
    return Unknown(IsPrintable(c) ? i + 1 : i);
  }
  return Unfinished(held, timedOut);
}

Match DecodeEscape(std::string_view held, bool timedOut) {
  if (held.size() == 1) return timedOut ? Match{1, kAsciiStrokes[kEscByte]} : kWait;
  const uint8_t next = ByteAt(held, 1);
  if (next == '[') return DecodeCsi(held, timedOut);
  if (next == 'O') return DecodeSs3(held, timedOut);
  // Alt+key: no character, the key's scan code.
  if (IsPrintable(next)) return {2, Key(kAsciiStrokes[next].scan)};
  // Alt+Enter, Alt+Backspace and Alt+Tab carry no key the PC program knows:
  // one ignored stroke, rather than an Esc followed by the key.
  if (IsAltControlKey(next)) return Unknown(2);
  // ESC before another control byte or another ESC is a key of its own.
  return {1, kAsciiStrokes[kEscByte]};
}

// ---- UTF-8 ----

// Lead bytes of well-formed UTF-8 and the range allowed for the byte after
// them, which rules out overlong forms, surrogates and values past U+10FFFF.
struct Utf8Lead {
  uint8_t first;
  uint8_t last;
  size_t length;
  uint8_t low;
  uint8_t high;
};
constexpr Utf8Lead kUtf8Leads[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

const Utf8Lead* FindUtf8Lead(uint8_t c) {
  for (const Utf8Lead& lead : kUtf8Leads) {
    if (c >= lead.first && c <= lead.last) return &lead;
  }
  return nullptr;
}

// A character becomes its code page 437 code; one the PC cannot show, or a
// broken sequence, becomes a stroke with neither character nor key.
Match DecodeUtf8(std::string_view held, bool timedOut) {
  const Utf8Lead* lead = FindUtf8Lead(ByteAt(held, 0));
  if (lead == nullptr) return Unknown(1);
  char32_t codePoint = ByteAt(held, 0) & (0xFF >> (lead->length + 1));
  for (size_t i = 1; i < lead->length; ++i) {
    if (i >= held.size()) return Unfinished(held, timedOut);
    const uint8_t c = ByteAt(held, i);
    const uint8_t low = i == 1 ? lead->low : 0x80;
    const uint8_t high = i == 1 ? lead->high : 0xBF;
    if (c < low || c > high) return Unknown(i);
    codePoint = (codePoint << 6) | (c & 0x3F);
  }
  const std::optional<uint8_t> code = UnicodeToCp437(codePoint);
  return {lead->length, code ? KeyStroke{*code, 0} : KeyStroke{}};
}

Match DecodeByRules(std::string_view held, bool timedOut) {
  const uint8_t first = ByteAt(held, 0);
  if (first == kEscByte) return DecodeEscape(held, timedOut);
  if (first < 0x80) return {1, kAsciiStrokes[first]};
  return DecodeUtf8(held, timedOut);
}

// ---- the table ----

using Table = std::map<std::string, KeyStroke, std::less<>>;  // std::less<> finds by string_view

// True when some entry is longer than the held bytes and starts with them.
// Such an entry sorts right after the held bytes, before any other entry.
bool LongerEntryExists(const Table& table, std::string_view held) {
  const auto next = table.upper_bound(held);
  return next != table.end() && next->first.starts_with(held);
}

std::optional<Match> LongestEntry(const Table& table, std::string_view held) {
  for (size_t length = held.size(); length > 0; --length) {
    const auto entry = table.find(held.substr(0, length));
    if (entry != table.end()) return Match{length, entry->second};
  }
  return std::nullopt;
}

Match DecodeFront(const Table& table, std::string_view held, bool timedOut) {
  // Longest match wins, so wait while a longer entry may still come.
  if (!timedOut && LongerEntryExists(table, held)) return kWait;
  if (std::optional<Match> entry = LongestEntry(table, held)) return *entry;
  return DecodeByRules(held, timedOut);
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> table, bool /*legacyMouseReports*/) {
  // emplace keeps the first of equal sequences: earlier entries win.
  for (KeySequence& sequence : table) {
    if (!sequence.bytes.empty()) table_.emplace(std::move(sequence.bytes), sequence.stroke);
  }
}

void KeyDecoder::Feed(uint8_t byte) {
  held_.push_back(static_cast<char>(byte));
  Decode(false);
}

std::optional<KeyStroke> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  const KeyStroke stroke = ready_.front();
  ready_.pop_front();
  return stroke;
}

bool KeyDecoder::Pending() const { return !held_.empty(); }

void KeyDecoder::TimeOut() { Decode(true); }

void KeyDecoder::Decode(bool timedOut) {
  while (!held_.empty()) {
    const Match match = DecodeFront(table_, held_, timedOut);
    if (match.length == 0) return;
    if (!match.silent) ready_.push_back(match.stroke);
    held_.erase(0, match.length);
  }
}

std::vector<KeySequence> BuiltinKeySequences() {
  struct Entry {
    std::string_view afterEsc;
    KeyStroke stroke;
  };
  static constexpr Entry kEscapeSequences[] = {
      // Cursor keys, normal and application mode.
      {"[A", Key(scan::kUp)}, {"[B", Key(scan::kDown)}, {"[C", Key(scan::kRight)}, {"[D", Key(scan::kLeft)},
      {"OA", Key(scan::kUp)}, {"OB", Key(scan::kDown)}, {"OC", Key(scan::kRight)}, {"OD", Key(scan::kLeft)},
      // Home and End as xterm, VT220 and rxvt send them.
      {"[H", Key(scan::kHome)}, {"[F", Key(scan::kEnd)}, {"OH", Key(scan::kHome)}, {"OF", Key(scan::kEnd)},
      {"[1~", Key(scan::kHome)}, {"[4~", Key(scan::kEnd)}, {"[7~", Key(scan::kHome)}, {"[8~", Key(scan::kEnd)},
      {"[2~", Key(scan::kInsert)}, {"[3~", Key(scan::kDelete)},
      {"[5~", Key(scan::kPageUp)}, {"[6~", Key(scan::kPageDown)},
      // Function keys.
      {"OP", FunctionKey(1)}, {"OQ", FunctionKey(2)}, {"OR", FunctionKey(3)}, {"OS", FunctionKey(4)},
      {"[11~", FunctionKey(1)}, {"[12~", FunctionKey(2)}, {"[13~", FunctionKey(3)}, {"[14~", FunctionKey(4)},
      {"[15~", FunctionKey(5)}, {"[17~", FunctionKey(6)}, {"[18~", FunctionKey(7)}, {"[19~", FunctionKey(8)},
      {"[20~", FunctionKey(9)}, {"[21~", FunctionKey(10)}, {"[23~", FunctionKey(11)}, {"[24~", FunctionKey(12)},
      // The linux console's F1..F5.
      {"[[A", FunctionKey(1)}, {"[[B", FunctionKey(2)}, {"[[C", FunctionKey(3)}, {"[[D", FunctionKey(4)},
      {"[[E", FunctionKey(5)},
      // Keypad Enter in application mode; Shift+Tab.
      {"OM", {13, scan::kEnter}}, {"[Z", Key(scan::kTab)},
      // Alt+1..Alt+0 stand in for F1..F10 where the terminal takes those.
      {"1", FunctionKey(1)}, {"2", FunctionKey(2)}, {"3", FunctionKey(3)}, {"4", FunctionKey(4)},
      {"5", FunctionKey(5)}, {"6", FunctionKey(6)}, {"7", FunctionKey(7)}, {"8", FunctionKey(8)},
      {"9", FunctionKey(9)}, {"0", FunctionKey(10)},
  };
  std::vector<KeySequence> sequences;
  for (const Entry& entry : kEscapeSequences) {
    sequences.push_back({"\x1b" + std::string(entry.afterEsc), entry.stroke});
  }
  sequences.push_back({"\x7f", {8, scan::kBackspace}});
  return sequences;
}

}  // namespace quelt
