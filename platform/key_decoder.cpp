// The key decoder: control sequences by their grammar, then table matching
// (found / partial / not a key), then fixed rules for ASCII, Alt+key and
// UTF-8.
#include "platform/key_decoder.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "platform/cp437.h"

namespace quelt {
namespace {

constexpr uint8_t kEscByte = 0x1B;
// The 8-bit control sequence introducer, read as ESC [.
constexpr uint8_t k8BitCsi = 0x9B;
constexpr std::string_view k7BitCsi = "\x1b[";
// The largest first parameter an answer keeps.
constexpr int kMaxAnswerParameter = 99999;
// The bytes kept of one control sequence. One that grows past this is read
// on to its end without keeping more, and is one stroke without a key, so a
// stream of garbage cannot grow the buffer.
constexpr size_t kMaxSequence = 32;

// The outcome of decoding the front of the held bytes: a stroke and how many
// bytes it takes, or length 0 when more bytes are needed to decide (and
// overLong when they are a control sequence grown past kMaxSequence).
struct Match {
  size_t length = 0;
  KeyStroke stroke;
  bool overLong = false;
};
constexpr Match kWait{};

using Table = std::map<std::string, KeyStroke, std::less<>>;  // std::less<> finds by string_view
constexpr Match kOverLong{0, {}, true};

using keys::Key;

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

// Control bytes that are keys of their own rather than Ctrl+letter. The
// line feed is not among them: it is Ctrl+J, the character 10 a PC gives
// for Ctrl+J and Ctrl+Enter, which a field ignores as it does every other
// control character (and a Return that sends CR LF is one Enter).
struct ControlKey {
  uint8_t byte;
  KeyStroke stroke;
};
constexpr ControlKey kControlKeys[] = {
    {0, {0, 3}},  // Ctrl+@ reads as Ctrl+2, as on a PC
    {8, keys::Backspace}, {9, keys::Tab},          {13, keys::Enter},
    {kEscByte, keys::Esc}, {127, keys::Backspace},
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
bool IsFinal(uint8_t c) { return c >= 0x40 && c <= 0x7E; }
uint8_t ByteAt(std::string_view held, size_t i) { return static_cast<uint8_t>(held[i]); }
// The control bytes of Enter (CR, and LF as Ctrl+J sends it), Backspace (BS,
// DEL) and Tab: after an ESC they are the Alt form of that key.
bool IsAltControlKey(uint8_t c) { return c == '\r' || c == '\n' || c == 0x08 || c == 0x7F || c == '\t'; }

Match Unknown(size_t length) { return {length, {}}; }

// ---- control sequences ----

// How a byte stands in a control sequence: it belongs and more may follow,
// it is the last one, or it is outside the grammar and ends the sequence
// before itself (to be decoded afresh, so an ESC starts a new sequence).
enum class Step { kMore, kLast, kOutside };

// CSI, after ESC [: parameter and intermediate bytes (20h..3Fh), then one
// final byte (40h..7Eh). Parameters after an intermediate are out of order
// but still part of the one sequence, as a terminal's own parser reads them.
Step CsiStep(uint8_t c) {
  if (c >= 0x20 && c <= 0x3F) return Step::kMore;
  return IsFinal(c) ? Step::kLast : Step::kOutside;
}

// SS3, after ESC O: parameter bytes (older terminals send modified keys as
// ESC O 5 P), then one printable byte.
Step Ss3Step(uint8_t c) {
  if (IsParameter(c)) return Step::kMore;
  return IsPrintable(c) ? Step::kLast : Step::kOutside;
}

// `introducer` is the byte after ESC: '[' or 'O'.
Step StepIn(char introducer, uint8_t c) { return introducer == '[' ? CsiStep(c) : Ss3Step(c); }

bool StartsControlSequence(std::string_view held) {
  return held.size() >= 2 && ByteAt(held, 0) == kEscByte && (held[1] == '[' || held[1] == 'O');
}

constexpr std::string_view kX10Mouse = "\x1b[M";
constexpr size_t kX10Length = kX10Mouse.size() + 3;
constexpr std::string_view kLinuxKey = "\x1b[[";

// The length of the control sequence at the front of `held` once it is
// known, nullopt while it can still grow.
std::optional<size_t> SequenceLength(std::string_view held, bool legacyMouse) {
  if (legacyMouse && held.starts_with(kX10Mouse)) {
    return held.size() >= kX10Length ? std::optional(kX10Length) : std::nullopt;
  }
  // The linux console's function keys: ESC [ [ and one more byte.
  if (held.starts_with(kLinuxKey)) {
    if (held.size() == kLinuxKey.size()) return std::nullopt;
    return IsPrintable(ByteAt(held, 3)) ? 4 : 3;
  }
  for (size_t i = 2; i < held.size(); ++i) {
    switch (StepIn(held[1], ByteAt(held, i))) {
      case Step::kMore:
        continue;
      case Step::kLast:
        return i + 1;
      case Step::kOutside:
        return i;
    }
  }
  return std::nullopt;
}

// An SGR mouse report, ESC [ < button ; column ; row and M (pressed) or m
// (released). A press of the first button alone on a cell is a click there;
// every other report (a release, another button, the wheel, motion, a
// modifier, a report out of form) is no key, so that it never acts as one.
KeyStroke SgrMouse(std::string_view sequence) {
  if (sequence.size() < 4 || sequence.back() != 'M') return {};
  unsigned values[3] = {};
  size_t field = 0;
  for (const char c : sequence.substr(3, sequence.size() - 4)) {
    if (c == ';') {
      if (++field == 3) return {};
      continue;
    }
    if (c < '0' || c > '9' || values[field] > 0xFFFF) return {};
    values[field] = values[field] * 10 + static_cast<unsigned>(c - '0');
  }
  const bool click = field == 2 && values[0] == 0 && values[1] >= 1 && values[2] >= 1 && values[1] <= 0xFFFF &&
                     values[2] <= 0xFFFF;
  return click ? keys::Click(static_cast<int>(values[2]), static_cast<int>(values[1])) : KeyStroke{};
}

// The older X10 mouse report: ESC [ M and three bytes, the button, the
// column and the row, each sent as 32 more. The same rule as for SGR: a
// press of the first button alone is a click, anything else no key.
KeyStroke X10Mouse(std::string_view sequence) {
  const int button = ByteAt(sequence, 3) - 32;
  const int column = ByteAt(sequence, 4) - 32;
  const int row = ByteAt(sequence, 5) - 32;
  if (button != 0 || column < 1 || row < 1) return {};
  return keys::Click(row, column);
}

// What a control sequence that no table entry names stands for, whole or
// cut off by a byte outside the grammar or by the escape delay: a click, or
// no key.
KeyStroke UnnamedSequenceStroke(std::string_view sequence, bool legacyMouse) {
  if (legacyMouse && sequence.starts_with(kX10Mouse)) {
    return sequence.size() == kX10Length ? X10Mouse(sequence) : KeyStroke{};
  }
  if (sequence.starts_with("\x1b[<")) return SgrMouse(sequence);
  return {};
}

// Whether a mouse report presses a button (true) or lets one go (false);
// nothing for every other stroke (the wheel and motion press nothing).
std::optional<bool> ButtonChange(std::string_view sequence, bool legacyMouse) {
  constexpr int kMotionOrWheel = 0x60;
  if (legacyMouse && sequence.size() == kX10Length && sequence.starts_with(kX10Mouse)) {
    const int button = ByteAt(sequence, 3) - 32;
    if ((button & 3) == 3) return false;  // the older form's release
    if ((button & kMotionOrWheel) == 0) return true;
    return std::nullopt;
  }
  if (sequence.size() < 5 || !sequence.starts_with("\x1b[<")) return std::nullopt;
  if (sequence.back() == 'm') return false;
  if (sequence.back() != 'M') return std::nullopt;
  int button = 0;
  for (size_t i = 3; i < sequence.size() && sequence[i] >= '0' && sequence[i] <= '9' && button < 256; ++i) {
    button = button * 10 + (sequence[i] - '0');
  }
  if ((button & kMotionOrWheel) == 0) return true;
  return std::nullopt;
}

Match DecodeEscape(std::string_view held, bool timedOut) {
  if (held.size() == 1) return timedOut ? Match{1, kAsciiStrokes[kEscByte]} : kWait;
  const uint8_t next = ByteAt(held, 1);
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
    if (i >= held.size()) return timedOut ? Unknown(held.size()) : kWait;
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

// True when some entry is longer than the held bytes and starts with them.
// Such an entry sorts right after the held bytes, before any other entry.
bool LongerEntryExists(const Table& table, std::string_view held) {
  const auto next = table.upper_bound(held);
  return next != table.end() && next->first.starts_with(held);
}

// True when some entry is the held bytes or starts with them.
bool EntryBeginsWith(const Table& table, std::string_view held) {
  const auto entry = table.lower_bound(held);
  return entry != table.end() && entry->first.starts_with(held);
}

std::optional<Match> LongestEntry(const Table& table, std::string_view held) {
  for (size_t length = held.size(); length > 0; --length) {
    const auto entry = table.find(held.substr(0, length));
    if (entry != table.end()) return Match{length, entry->second};
  }
  return std::nullopt;
}

// A control sequence is read by its grammar and looked up whole. A table
// entry that reaches at least as far wins, for some terminals' keys run past
// the grammar (ESC [ O H, ESC [ 1 u ^W); one that stops short of the
// sequence does not, so that no tail of it is ever left over. An X10 mouse
// report goes before the table.
Match DecodeSequence(const Table& table, std::string_view held, bool timedOut, bool legacyMouse) {
  const bool x10 = legacyMouse && held.starts_with(kX10Mouse);
  if (!timedOut && !x10 && LongerEntryExists(table, held)) return kWait;
  std::optional<size_t> length = SequenceLength(held, legacyMouse);
  if (!length) {
    if (!timedOut) return held.size() >= kMaxSequence ? kOverLong : kWait;
    length = held.size();
  }
  if (!x10) {
    const std::optional<Match> entry = LongestEntry(table, held);
    if (entry && entry->length >= *length) return *entry;
  }
  return {*length, UnnamedSequenceStroke(held.substr(0, *length), legacyMouse)};
}

// A control sequence is read by its grammar and then looked up whole; for
// everything else the table comes first.
Match DecodeFront(const Table& table, std::string_view held, bool timedOut, bool legacyMouse) {
  if (StartsControlSequence(held)) return DecodeSequence(table, held, timedOut, legacyMouse);
  // Longest match wins, so wait while a longer entry may still come.
  if (!timedOut && LongerEntryExists(table, held)) return kWait;
  if (std::optional<Match> entry = LongestEntry(table, held)) return *entry;
  return DecodeByRules(held, timedOut);
}

}  // namespace

KeyDecoder::KeyDecoder(std::vector<KeySequence> table, bool legacyMouseReports)
    : legacyMouseReports_(legacyMouseReports) {
  // emplace keeps the first of equal sequences: earlier entries win.
  // A key sent with the 8-bit introducer is looked up as the 7-bit one,
  // since the introducer is read so.
  for (KeySequence& sequence : table) {
    if (sequence.bytes.empty()) continue;
    if (static_cast<uint8_t>(sequence.bytes[0]) == k8BitCsi) sequence.bytes.replace(0, 1, k7BitCsi);
    table_.emplace(std::move(sequence.bytes), sequence.stroke);
  }
}

// True when the bytes held are the start of a UTF-8 character, which 9Bh
// may continue.
bool KeyDecoder::ContinuesCharacter() const {
  return !inAnswer_ && !held_.empty() && FindUtf8Lead(ByteAt(held_, 0)) != nullptr;
}

void KeyDecoder::Feed(uint8_t byte) {
  if (byte == k8BitCsi && !ContinuesCharacter()) {
    for (const char c : k7BitCsi) Feed(static_cast<uint8_t>(c));
    return;
  }
  if (inAnswer_) {
    FeedAnswer(byte);
    if (inAnswer_ || CsiStep(byte) == Step::kLast) return;
    // A byte outside the grammar ended the answer: it is decoded afresh.
  }
  if (overLong_ != 0) {
    const Step step = StepIn(overLong_, byte);
    if (step == Step::kMore) return;
    EndOverLong();
    if (step == Step::kLast) return;
  }
  held_.push_back(static_cast<char>(byte));
  Decode(false);
  // ESC [ and '?' or '>': an answer of the terminal begins, unless the
  // table has keys that begin so (ESC [ ? 5 i on some VT terminals).
  if (held_.size() == 3 && held_.starts_with(k7BitCsi) && (held_[2] == '?' || held_[2] == '>') &&
      !EntryBeginsWith(table_, held_)) {
    inAnswer_ = true;
    answer_ = TerminalAnswer{held_[2] == '>', -1, '\0'};
    firstParameterDone_ = false;
  }
}

// One byte of an answer: its parameters (the first one kept) and its last
// byte, which ends it; a byte outside the grammar ends it before itself.
void KeyDecoder::FeedAnswer(uint8_t byte) {
  const Step step = CsiStep(byte);
  if (step == Step::kMore) {
    if (!firstParameterDone_ && byte >= '0' && byte <= '9') {
      answer_.first = std::min(kMaxAnswerParameter, std::max(answer_.first, 0) * 10 + (byte - '0'));
    } else {
      firstParameterDone_ = true;
    }
    return;
  }
  answer_.final = step == Step::kLast ? static_cast<char>(byte) : '\0';
  answers_.push_back(answer_);
  inAnswer_ = false;
  held_.clear();
}

std::optional<TerminalAnswer> KeyDecoder::NextAnswer() {
  if (answers_.empty()) return std::nullopt;
  const TerminalAnswer answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void KeyDecoder::ForgetHeld() {
  held_.clear();
  inAnswer_ = false;
  buttonDown_ = false;
}

std::optional<KeyStroke> KeyDecoder::Next() {
  if (ready_.empty()) return std::nullopt;
  const KeyStroke stroke = ready_.front();
  ready_.pop_front();
  return stroke;
}

bool KeyDecoder::Pending() const { return (!held_.empty() && !inAnswer_) || overLong_ != 0; }

void KeyDecoder::TimeOut() {
  if (overLong_ != 0) EndOverLong();
  if (!inAnswer_) Decode(true);
}

void KeyDecoder::Decode(bool timedOut) {
  while (!held_.empty()) {
    const Match match = DecodeFront(table_, held_, timedOut, legacyMouseReports_);
    if (match.overLong) {
      // held_ is then this one sequence: the rest of it is read, not kept.
      overLong_ = held_[1];
      held_.clear();
      return;
    }
    if (match.length == 0) return;
    if (const std::optional<bool> down = ButtonChange(std::string_view(held_).substr(0, match.length),
                                                      legacyMouseReports_)) {
      buttonDown_ = *down;
    }
    ready_.push_back(match.stroke);
    held_.erase(0, match.length);
  }
}

void KeyDecoder::EndOverLong() {
  ready_.push_back(KeyStroke{});
  overLong_ = 0;
}

std::vector<KeySequence> BuiltinKeySequences() {
  struct Entry {
    std::string_view afterEsc;
    KeyStroke stroke;
  };
  static constexpr Entry kEscapeSequences[] = {
      // Cursor keys, normal and application mode.
      {"[A", keys::Up}, {"[B", keys::Down}, {"[C", keys::Right}, {"[D", keys::Left},
      {"OA", keys::Up}, {"OB", keys::Down}, {"OC", keys::Right}, {"OD", keys::Left},
      // Home and End as xterm, VT220 and rxvt send them.
      {"[H", keys::Home}, {"[F", keys::End}, {"OH", keys::Home}, {"OF", keys::End},
      {"[1~", keys::Home}, {"[4~", keys::End}, {"[7~", keys::Home}, {"[8~", keys::End},
      {"[2~", keys::Insert}, {"[3~", keys::Delete},
      {"[5~", keys::PageUp}, {"[6~", keys::PageDown},
      // Function keys.
      {"OP", keys::F(1)}, {"OQ", keys::F(2)}, {"OR", keys::F(3)}, {"OS", keys::F(4)},
      {"[11~", keys::F(1)}, {"[12~", keys::F(2)}, {"[13~", keys::F(3)}, {"[14~", keys::F(4)},
      {"[15~", keys::F(5)}, {"[17~", keys::F(6)}, {"[18~", keys::F(7)}, {"[19~", keys::F(8)},
      {"[20~", keys::F(9)}, {"[21~", keys::F(10)}, {"[23~", keys::F(11)}, {"[24~", keys::F(12)},
      // The linux console's F1..F5.
      {"[[A", keys::F(1)}, {"[[B", keys::F(2)}, {"[[C", keys::F(3)}, {"[[D", keys::F(4)},
      {"[[E", keys::F(5)},
      // Keypad Enter in application mode; Shift+Tab.
      {"OM", keys::Enter}, {"[Z", Key(scan::kTab)},
      // Alt+1..Alt+0 stand in for F1..F10 where the terminal takes those.
      {"1", keys::F(1)}, {"2", keys::F(2)}, {"3", keys::F(3)}, {"4", keys::F(4)},
      {"5", keys::F(5)}, {"6", keys::F(6)}, {"7", keys::F(7)}, {"8", keys::F(8)},
      {"9", keys::F(9)}, {"0", keys::F(10)},
  };
  std::vector<KeySequence> sequences;
  for (const Entry& entry : kEscapeSequences) {
    sequences.push_back({"\x1b" + std::string(entry.afterEsc), entry.stroke});
  }
  sequences.push_back({"\x7f", keys::Backspace});
  return sequences;
}

}  // namespace quelt
