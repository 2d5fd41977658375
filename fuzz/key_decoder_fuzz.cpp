// Fuzz target: the key decoder over arbitrary terminal bytes. The first byte
// picks the key table (its low two bits: the common sequences alone, or
// after one of three made-up terminfo entries) and whether the terminal
// sends X10 mouse reports (bit 2); the rest is a run of chunks, each a header
// byte and the bytes it counts: the header's low seven bits are the chunk's
// length and its top bit asks for a time-out after the chunk.
//
// No byte is lost: the bytes fed between two moments when the decoder holds
// nothing give at least one stroke and at most one per byte, and a time-out
// resolves everything. Where the input puts the decoder in a state whose
// outcome the decoder promises, the strokes are checked against that
// promise: a byte after nothing held, printable ones typing themselves;
// Alt+key; a whole table entry; UTF-8 typing its code page 437 characters;
// and a control sequence read by its grammar, one stroke however it is
// formed (a table key, a click, or no key), cut only by a byte outside the
// grammar or by the time-out. The terminal's answers (ESC [ ? and ESC [ >)
// count as what the bytes gave, and outlast the time-out; 9Bh, read as
// ESC [, may give what two bytes give.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/terminal/terminfo_keys.h"

namespace {

using quelt::KeySequence;
using quelt::KeyStroke;

constexpr uint8_t kEsc = 0x1B;

// Made-up terminfo entries: an xterm, the linux console, and one that
// overrides common sequences (Up read as End), gives a CSI prefix of other
// sequences a key of its own, names SCO-style function keys (F1 the same
// bytes as the X10 mouse report's start), and has keys that run past the
// grammar's end of a sequence, as some installed entries do.
using Entry = std::map<std::string, std::string, std::less<>>;
const Entry kXterm{{"kbs", "\x7f"},          {"kent", "\x1bOM"},       {"kf1", "\x1bOP"},   {"kf2", "\x1bOQ"},
                   {"kf5", "\x1b[15~"},      {"kf10", "\x1b[21~"},     {"kf12", "\x1b[24~"}, {"kcuu1", "\x1bOA"},
                   {"kcub1", "\x1bOD"},      {"khome", "\x1bOH"},      {"kend", "\x1bOF"},  {"kdch1", "\x1b[3~"}};
const Entry kLinux{{"kbs", "\x7f"},      {"kf1", "\x1b[[A"},  {"kf5", "\x1b[[E"},  {"kf6", "\x1b[17~"},
                   {"kf11", "\x1b[23~"}, {"kcuu1", "\x1b[A"}, {"khome", "\x1b[1~"}, {"kend", "\x1b[4~"},
                   {"kich1", "\x1b[2~"}, {"knp", "\x1b[6~"}};
const Entry kOdd{{"kbs", "\x08"},       {"kf1", "\x1b[M"},        {"kf2", "\x1b[N"},     {"kf12", "\x1b[1"},
                 {"kend", "\x1b[A"},    {"kpp", "\x1b[5~"},       {"kdch1", "\x1b[3;2~"}, {"kent", "\x1bOM"},
                 {"khome", "\x1b[OH"},  {"kf3", "\x1b[3u\x17"},   {"kf4", "\x1bO"},       {"kich1", "\x1bO\x1b" "e"}};
const Entry* const kEntries[] = {nullptr, &kXterm, &kLinux, &kOdd};

std::vector<KeySequence> KeyTable(uint8_t choice) {
  const Entry* entry = kEntries[choice];
  std::vector<KeySequence> table;
  if (entry != nullptr) {
    table = quelt::TerminfoKeySequences([entry](const char* name) {
      const auto found = entry->find(name);
      return found == entry->end() ? std::string() : found->second;
    });
  }
  const std::vector<KeySequence> builtin = quelt::BuiltinKeySequences();
  table.insert(table.end(), builtin.begin(), builtin.end());
  return table;
}

// What the table promises, looked up the way it documents: of equal byte
// strings the earlier entry wins.
struct TableFacts {
  std::map<std::string, KeyStroke, std::less<>> strokes;
  std::set<uint8_t> leadsOfLonger;        // first bytes of entries longer than one byte
  std::set<std::string> pairsOfLonger;     // first two bytes of entries longer than two
};

TableFacts MakeFacts(const std::vector<KeySequence>& table) {
  TableFacts facts;
  for (const KeySequence& sequence : table) {
    if (sequence.bytes.empty()) continue;
    facts.strokes.emplace(sequence.bytes, sequence.stroke);
    if (sequence.bytes.size() > 1) facts.leadsOfLonger.insert(static_cast<uint8_t>(sequence.bytes[0]));
    if (sequence.bytes.size() > 2) facts.pairsOfLonger.insert(sequence.bytes.substr(0, 2));
  }
  return facts;
}

// The US keyboard's set-1 scan code of a printable ASCII character, worked
// out from the rows of keys rather than from the decoder's own table.
uint8_t ScanOfPrintable(uint8_t c) {
  static const std::string_view kRows[][2] = {
      {"1234567890-=", "!@#$%^&*()_+"}, {"qwertyuiop[]", "QWERTYUIOP{}"},
      {"asdfghjkl;'`", "ASDFGHJKL:\"~"}, {"\\zxcvbnm,./", "|ZXCVBNM<>?"}};
  static const uint8_t kFirstScan[] = {2, 16, 30, 43};
  if (c == ' ') return 57;
  for (size_t row = 0; row < 4; ++row) {
    for (std::string_view keys : kRows[row]) {
      const size_t at = keys.find(static_cast<char>(c));
      if (at != std::string_view::npos) return static_cast<uint8_t>(kFirstScan[row] + at);
    }
  }
  return 0;
}

bool IsPrintable(uint8_t c) { return c >= 0x20 && c <= 0x7E; }
// CR, LF, BS, DEL and Tab: the bytes of Enter, Backspace and Tab.
bool IsAltControlKey(uint8_t c) { return c == 0x0D || c == 0x0A || c == 0x08 || c == 0x7F || c == 0x09; }

// A well-formed UTF-8 character above ASCII at the front of `bytes`: its
// code point and length.
struct Utf8Character {
  char32_t value;
  size_t length;
};

std::optional<Utf8Character> Utf8CharacterAt(std::string_view bytes) {
  if (bytes.empty()) return std::nullopt;
  const auto lead = static_cast<uint8_t>(bytes[0]);
  size_t length = 0;
  for (uint8_t bit = 0x80; (lead & bit) != 0 && length < 8; bit >>= 1) ++length;
  if (length < 2 || length > 4 || bytes.size() < length) return std::nullopt;
  char32_t value = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    if ((c & 0xC0) != 0x80) return std::nullopt;
    value = (value << 6) | (c & 0x3F);
  }
  static const char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kLeast[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return std::nullopt;
  return Utf8Character{value, length};
}

// The characters a run of bytes above 7Fh types: each well-formed UTF-8
// character that code page 437 has, in order; everything else types none.
std::vector<uint8_t> TypedCharacters(std::string_view bytes) {
  std::vector<uint8_t> typed;
  for (size_t at = 0; at < bytes.size();) {
    const std::optional<Utf8Character> character = Utf8CharacterAt(bytes.substr(at));
    if (!character) {
      ++at;
      continue;
    }
    if (const std::optional<uint8_t> code = quelt::UnicodeToCp437(character->value)) typed.push_back(*code);
    at += character->length;
  }
  return typed;
}

// ---- control sequences, by the grammar the decoder documents ----

constexpr std::string_view kX10Mouse = "\x1b[M";
constexpr size_t kKept = 32;  // a sequence unfinished at this many bytes is no key

bool StartsControlSequence(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<uint8_t>(bytes[0]) == kEsc && (bytes[1] == '[' || bytes[1] == 'O');
}

// Where the control sequence at the front of a stretch of bytes ends: after
// its last byte (whole), before a byte outside the grammar (cut), or not
// within the stretch (open, for the time-out to end).
enum class Ending { kWhole, kCut, kOpen };
struct Sequence {
  size_t length;
  Ending ending;
};

Sequence FrontSequence(std::string_view bytes, bool legacyMouse) {
  if (legacyMouse && bytes.starts_with(kX10Mouse)) {
    return bytes.size() >= 6 ? Sequence{6, Ending::kWhole} : Sequence{bytes.size(), Ending::kOpen};
  }
  if (bytes.starts_with("\x1b[[")) {
    if (bytes.size() == 3) return {3, Ending::kOpen};
    return IsPrintable(static_cast<uint8_t>(bytes[3])) ? Sequence{4, Ending::kWhole} : Sequence{3, Ending::kCut};
  }
  const bool csi = bytes[1] == '[';
  for (size_t i = 2; i < bytes.size(); ++i) {
    const auto c = static_cast<uint8_t>(bytes[i]);
    const bool inside = csi ? c >= 0x20 && c <= 0x3F : c >= 0x30 && c <= 0x3F;
    if (inside) continue;
    const bool last = csi ? c >= 0x40 && c <= 0x7E : IsPrintable(c);
    return last ? Sequence{i + 1, Ending::kWhole} : Sequence{i, Ending::kCut};
  }
  return {bytes.size(), Ending::kOpen};
}

// A decimal field of a report, saturated well past any cell.
std::optional<unsigned> Decimal(std::string_view digits) {
  unsigned value = 0;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = std::min(value * 10 + static_cast<unsigned>(c - '0'), 1000000u);
  }
  return value;
}

KeyStroke ClickOrNone(unsigned button, unsigned column, unsigned row) {
  if (button != 0 || column < 1 || row < 1 || column > 0xFFFF || row > 0xFFFF) return {};
  return {0, 0, static_cast<uint16_t>(row), static_cast<uint16_t>(column)};
}

// ESC [ < button ; column ; row M: a click for a press of the first button.
KeyStroke SgrReport(std::string_view sequence) {
  if (!sequence.starts_with("\x1b[<") || sequence.back() != 'M') return {};
  std::string_view rest = sequence.substr(3, sequence.size() - 4);
  std::vector<unsigned> fields;
  for (;;) {
    const size_t semicolon = rest.find(';');
    const std::optional<unsigned> value = Decimal(rest.substr(0, semicolon));
    if (!value) return {};
    fields.push_back(*value);
    if (semicolon == std::string_view::npos) break;
    rest.remove_prefix(semicolon + 1);
  }
  return fields.size() == 3 ? ClickOrNone(fields[0], fields[1], fields[2]) : KeyStroke{};
}

// The stroke the sequence at the front of `bytes` must give, unless a table
// entry longer than it may reach past it (then the entry decides, and this
// check stands aside).
std::optional<KeyStroke> PromisedStroke(std::string_view bytes, Sequence front, bool legacyMouse,
                                        const std::map<std::string, KeyStroke, std::less<>>& entries) {
  const std::string_view sequence = bytes.substr(0, front.length);
  if (legacyMouse && sequence.starts_with(kX10Mouse)) {
    if (front.ending != Ending::kWhole) return KeyStroke{};
    const auto at = [&](size_t i) { return static_cast<unsigned>(static_cast<uint8_t>(sequence[i])); };
    if (at(3) < 32 || at(4) < 32 || at(5) < 32) return KeyStroke{};
    return ClickOrNone(at(3) - 32, at(4) - 32, at(5) - 32);
  }
  for (const auto& [entry, stroke] : entries) {
    if (entry.size() > sequence.size() && entry.starts_with(sequence) &&
        (bytes.starts_with(entry) || std::string_view(entry).starts_with(bytes))) {
      return std::nullopt;
    }
  }
  const size_t unfinished = front.ending == Ending::kWhole ? front.length - 1 : front.length;
  if (unfinished >= kKept) return KeyStroke{};
  if (const auto entry = entries.find(sequence); entry != entries.end()) return entry->second;
  return front.ending == Ending::kWhole ? SgrReport(sequence) : KeyStroke{};
}

// The four tables and what they promise, made once.
struct Choice {
  std::vector<KeySequence> table;
  TableFacts facts;
};

const Choice& Chosen(uint8_t choice) {
  static const std::vector<Choice> kChoices = [] {
    std::vector<Choice> choices;
    for (uint8_t i = 0; i < 4; ++i) {
      std::vector<KeySequence> table = KeyTable(i);
      TableFacts facts = MakeFacts(table);
      choices.push_back({std::move(table), std::move(facts)});
    }
    return choices;
  }();
  return kChoices[choice % 4];
}

// The decoder with a count of what went in and came out, and a small model
// of what it holds, known only in the states the checks rely on.
class Harness {
 public:
  Harness(uint8_t choice, bool legacyMouse)
      : facts_(Chosen(choice).facts), legacyMouse_(legacyMouse), decoder_(Chosen(choice).table, legacyMouse) {}

  void Chunk(std::string_view bytes, bool timeOutAfter) {
    const bool fromNothing = NothingHeld();
    const size_t strokesBefore = strokes_.size();
    for (char byte : bytes) FeedOne(static_cast<uint8_t>(byte));
    if (!timeOutAfter) return;
    TimeOut();
    if (fromNothing) CheckWholeChunk(bytes, strokesBefore);
  }

  void TimeOut() {
    const bool pendingBefore = decoder_.Pending();
    const size_t before = Drain();
    decoder_.TimeOut();
    const size_t made = Drain() - before;
    FUZZ_CHECK(!decoder_.Pending());
    if (!pendingBefore) FUZZ_CHECK(made == 0);
    if (pendingBefore) FUZZ_CHECK(made >= 1);
    loneEsc_ = false;
    // An answer under way outlasts the time-out.
    if (decoder_.Held().empty()) StretchEnds(true);
  }

  void Finish() {
    TimeOut();
    // An answer under way ends at its last byte.
    if (!decoder_.Held().empty()) FeedOne('c');
    FUZZ_CHECK(decoder_.Held().empty());
    FUZZ_CHECK(strokes_.size() + answers_ <= bytesFed_);
    if (bytesFed_ > 0) FUZZ_CHECK(!strokes_.empty() || answers_ > 0);
  }

 private:
  bool NothingHeld() const { return !decoder_.Pending() && decoder_.Held().empty(); }

  size_t Drain() {
    while (const std::optional<KeyStroke> stroke = decoder_.Next()) strokes_.push_back(*stroke);
    while (decoder_.NextAnswer()) ++answers_;
    return strokes_.size();
  }

  void FeedOne(uint8_t byte) {
    const bool fromNothing = NothingHeld();
    const bool afterLoneEsc = loneEsc_;
    const size_t before = strokes_.size();
    decoder_.Feed(byte);
    ++bytesFed_;
    stretch_.push_back(static_cast<char>(byte));
    const size_t made = Drain() - before;
    loneEsc_ = false;
    if (fromNothing) {
      AfterNothingHeld(byte, made);
    } else if (afterLoneEsc) {
      AfterLoneEsc(byte, made, before);
    }
    if (NothingHeld()) StretchEnds(false);
  }

  static bool StartsAnswer(std::string_view bytes) {
    return bytes.starts_with("\x1b[?") || bytes.starts_with("\x1b[>");
  }

  // Nothing is held any more: the bytes fed since nothing was held last gave
  // at least one stroke and at most one per byte. A control sequence at
  // their front has ended, unless the time-out ended it, and gave exactly
  // its promised stroke first; whole, it is the only stroke; cut by one byte
  // more, that byte is the only other one.
  void StretchEnds(bool timedOut) {
    const std::span<const KeyStroke> made = std::span<const KeyStroke>(strokes_).subspan(stretchStart_);
    const size_t answers = answers_ - stretchAnswers_;
    const size_t eightBit = static_cast<size_t>(std::count(stretch_.begin(), stretch_.end(), '\x9b'));
    FUZZ_CHECK(made.size() + answers >= (stretch_.empty() ? 0 : 1));
    FUZZ_CHECK(made.size() + answers <= stretch_.size() + eightBit);
    if (StartsAnswer(stretch_)) FUZZ_CHECK(answers >= 1);
    if (StartsControlSequence(stretch_) && !StartsAnswer(stretch_)) {
      const Sequence front = FrontSequence(stretch_, legacyMouse_);
      FUZZ_CHECK(timedOut || front.ending != Ending::kOpen);
      if (const std::optional<KeyStroke> promised = PromisedStroke(stretch_, front, legacyMouse_, facts_.strokes)) {
        FUZZ_CHECK(made.front() == *promised);
        if (front.length == stretch_.size()) FUZZ_CHECK(made.size() == 1);
        if (front.ending == Ending::kCut && front.length + 1 == stretch_.size()) FUZZ_CHECK(made.size() == 2);
      }
    }
    stretch_.clear();
    stretchStart_ = strokes_.size();
    stretchAnswers_ = answers_;
  }

  // A byte below 80h other than ESC is a stroke at once, unless some longer
  // entry starts with it; a printable one is itself with its key's scan code.
  void AfterNothingHeld(uint8_t byte, size_t made) {
    if (byte == kEsc) {
      FUZZ_CHECK(made == 0 && decoder_.Pending());
      loneEsc_ = !facts_.strokes.contains("\x1b");
      return;
    }
    if (byte >= 0x80 || facts_.leadsOfLonger.contains(byte)) return;
    FUZZ_CHECK(made == 1 && NothingHeld());
    const KeyStroke stroke = strokes_.back();
    const auto entry = facts_.strokes.find(std::string(1, static_cast<char>(byte)));
    if (entry != facts_.strokes.end()) {
      FUZZ_CHECK(stroke == entry->second);
      return;
    }
    if (!IsPrintable(byte)) return;
    FUZZ_CHECK(stroke.character == byte);
    FUZZ_CHECK(stroke.scan == ScanOfPrintable(byte) && stroke.scan != 0);
  }

  // ESC and a printable byte that starts no sequence is Alt+key (Alt+1..0
  // are F1..F10); ESC and the byte of Enter, Backspace or Tab is one stroke
  // with neither character nor key; ESC before another control byte or
  // another ESC is Esc itself.
  void AfterLoneEsc(uint8_t byte, size_t made, size_t before) {
    if (byte == '[' || byte == 'O' || byte == 0x9b) return;
    const std::string pair{static_cast<char>(kEsc), static_cast<char>(byte)};
    if (facts_.pairsOfLonger.contains(pair)) return;
    if (IsPrintable(byte)) {
      FUZZ_CHECK(made == 1 && !decoder_.Pending());
      const KeyStroke stroke = strokes_.back();
      const auto entry = facts_.strokes.find(pair);
      if (entry != facts_.strokes.end()) {
        FUZZ_CHECK(stroke == entry->second);
      } else {
        FUZZ_CHECK(stroke.character == 0 && stroke.scan == ScanOfPrintable(byte));
      }
      return;
    }
    if (IsAltControlKey(byte)) {
      const auto entry = facts_.strokes.find(pair);
      FUZZ_CHECK(made == 1 && !decoder_.Pending());
      FUZZ_CHECK(strokes_.back() == (entry != facts_.strokes.end() ? entry->second : KeyStroke{}));
      return;
    }
    FUZZ_CHECK(made >= 1 && strokes_[before] == quelt::keys::Esc);
    if (byte == kEsc) {
      FUZZ_CHECK(made == 1 && decoder_.Pending());
      loneEsc_ = true;
    }
  }

  // A chunk fed from nothing held and then timed out: a whole table entry is
  // exactly its stroke. Bytes above 7Fh alone are UTF-8: they type exactly
  // the code page 437 codes of their well-formed characters, and every other
  // stroke from them has neither character nor key.
  void CheckWholeChunk(std::string_view bytes, size_t strokesBefore) {
    const size_t made = strokes_.size() - strokesBefore;
    const auto entry = facts_.strokes.find(bytes);
    if (entry != facts_.strokes.end() && !(legacyMouse_ && bytes.starts_with(kX10Mouse))) {
      FUZZ_CHECK(made == 1 && strokes_.back() == entry->second);
      return;
    }
    const bool high = std::all_of(bytes.begin(), bytes.end(), [&](char c) {
      return static_cast<uint8_t>(c) >= 0x80 && !facts_.leadsOfLonger.contains(static_cast<uint8_t>(c));
    });
    if (bytes.empty() || !high) return;
    std::vector<uint8_t> typed;
    for (size_t i = strokesBefore; i < strokes_.size(); ++i) {
      FUZZ_CHECK(strokes_[i].scan == 0);
      if (strokes_[i].character != 0) typed.push_back(strokes_[i].character);
    }
    FUZZ_CHECK(typed == TypedCharacters(bytes));
    for (uint8_t code : typed) FUZZ_CHECK(code >= 0x80);
  }

  const TableFacts& facts_;
  const bool legacyMouse_;
  quelt::KeyDecoder decoder_;
  std::vector<KeyStroke> strokes_;
  size_t bytesFed_ = 0;
  size_t answers_ = 0;  // answers the decoder gave
  size_t stretchAnswers_ = 0;  // answers_ when the stretch began
  std::string stretch_;      // bytes fed since nothing was held
  size_t stretchStart_ = 0;  // the first stroke made from them
  bool loneEsc_ = false;  // exactly one ESC held, and no entry is ESC alone
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  Harness harness(data[0] & 3, (data[0] & 4) != 0);
  for (size_t at = 1; at < size;) {
    const uint8_t header = data[at++];
    const size_t length = std::min<size_t>(header & 0x7F, size - at);
    harness.Chunk(std::string_view(reinterpret_cast<const char*>(data + at), length), (header & 0x80) != 0);
    at += length;
  }
  harness.Finish();
  return 0;
}
