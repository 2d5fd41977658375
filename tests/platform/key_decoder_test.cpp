// The key decoder: byte sequences to PC key strokes, with the built-in table,
// small hand-made tables, random streams, a made-up terminfo entry, and the
// tables of real terminals built from their installed terminfo entries.
#include "platform/key_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/terminal/terminfo_keys.h"

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {
namespace {

using namespace std::string_literals;

constexpr KeyStroke Key(uint8_t scanCode) { return {0, scanCode}; }
constexpr KeyStroke kEsc{27, scan::kEsc};
constexpr KeyStroke kEnter{13, scan::kEnter};
constexpr KeyStroke kBackspace{8, scan::kBackspace};
constexpr KeyStroke kTab{9, scan::kTab};
constexpr KeyStroke kCtrlC{3, 46};
constexpr KeyStroke kUnknown{0, 0};
constexpr KeyStroke Click(uint16_t row, uint16_t column) { return {0, 0, row, column}; }
constexpr KeyStroke kF1 = Key(scan::kF1), kF2 = Key(scan::kF2), kF3 = Key(scan::kF3), kF4 = Key(scan::kF4);
constexpr KeyStroke kF5 = Key(scan::kF5), kF6 = Key(scan::kF6), kF7 = Key(scan::kF7), kF8 = Key(scan::kF8);
constexpr KeyStroke kF9 = Key(scan::kF9), kF10 = Key(scan::kF10), kF11 = Key(scan::kF11), kF12 = Key(scan::kF12);
constexpr KeyStroke kUp = Key(scan::kUp), kDown = Key(scan::kDown), kLeft = Key(scan::kLeft);
constexpr KeyStroke kRight = Key(scan::kRight), kHome = Key(scan::kHome), kEnd = Key(scan::kEnd);
constexpr KeyStroke kPageUp = Key(scan::kPageUp), kPageDown = Key(scan::kPageDown);
constexpr KeyStroke kInsert = Key(scan::kInsert), kDelete = Key(scan::kDelete);

std::string Show(const std::vector<KeyStroke>& strokes) {
  std::string text;
  for (const KeyStroke& s : strokes) {
    text += "(" + std::to_string(s.character) + "," + std::to_string(s.scan);
    if (s.IsClick()) text += " click " + std::to_string(s.clickRow) + "," + std::to_string(s.clickColumn);
    text += ")";
  }
  return text;
}

std::vector<KeyStroke> Drain(KeyDecoder& decoder) {
  std::vector<KeyStroke> strokes;
  while (std::optional<KeyStroke> stroke = decoder.Next()) strokes.push_back(*stroke);
  return strokes;
}

void FeedAll(KeyDecoder& decoder, const std::string& bytes) {
  for (char byte : bytes) decoder.Feed(static_cast<uint8_t>(byte));
}

// Bytes that arrive together, the strokes they give, and whether the last
// stroke has to wait for the escape delay to run out.
struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyStroke> strokes;
  bool waits = false;
};

void ExpectDecodes(KeyDecoder& decoder, const Case& c) {
  SCOPED_TRACE(c.name);
  FeedAll(decoder, c.bytes);
  std::vector<KeyStroke> early(c.strokes.begin(), c.strokes.end() - (c.waits ? 1 : 0));
  std::vector<KeyStroke> got = Drain(decoder);
  EXPECT_EQ(Show(got), Show(early)) << "before the escape delay ran out";
  EXPECT_EQ(decoder.Pending(), c.waits);
  decoder.TimeOut();
  for (const KeyStroke& stroke : Drain(decoder)) got.push_back(stroke);
  EXPECT_EQ(Show(got), Show(c.strokes));
  EXPECT_FALSE(decoder.Pending());
}

TEST(KeyDecoderTest, BuiltinTableAndFixedRules) {
  const std::vector<Case> cases = {
      // Escape and Alt.
      {"lone Esc only after the delay", "\x1b", {kEsc}, true},
      {"Esc Esc: the second starts afresh", "\x1b\x1b", {kEsc, kEsc}, true},
      {"Esc then a cursor key", "\x1b\x1b[A", {kEsc, kUp}},
      {"Esc before a control byte", "\x1b\x01", {kEsc, {1, 30}}},
      {"Alt+Enter is one ignored stroke", "\x1b\r", {kUnknown}},
      {"Alt+Ctrl+J, the other Enter", "\x1b\n", {kUnknown}},
      {"Alt+Backspace as DEL", "\x1b\x7f", {kUnknown}},
      {"Alt+Backspace as BS", "\x1b\b", {kUnknown}},
      {"Alt+Tab", "\x1b\t", {kUnknown}},
      {"Alt+Enter, then a key", "\x1b\ra\x1b\x7f\r", {kUnknown, {97, 30}, kUnknown, kEnter}},
      {"Esc Esc Enter: Esc, then Alt+Enter", "\x1b\x1b\r", {kEsc, kUnknown}},
      {"Alt+letter", "\x1b" "a", {{0, 30}}},
      {"Alt+capital letter", "\x1bZ", {{0, 44}}},
      {"Alt+punctuation", "\x1b/", {{0, 53}}},
      {"Alt+1 is F1", "\x1b" "1", {kF1}},
      {"Alt+9 is F9", "\x1b" "9", {kF9}},
      {"Alt+0 is F10", "\x1b" "0", {kF10}},
      // Table entries: the longest match wins.
      {"F1 over Home", "\x1b[11~", {kF1}},
      {"Home", "\x1b[1~", {kHome}},
      {"F12", "\x1b[24~", {kF12}},
      {"linux console F5", "\x1b[[E", {kF5}},
      {"keypad Enter", "\x1bOM", {kEnter}},
      {"Shift+Tab", "\x1b[Z", {{0, 15}}},
      // Unknown sequences are one stroke, never Esc and typed characters.
      {"modified F1", "\x1b[1;5P", {kUnknown}},
      {"modified F5", "\x1b[15;2~", {kUnknown}},
      {"private marker and intermediate", "\x1b[?1 q", {kUnknown}},
      {"unknown CSI, then text", "\x1b[200~ab", {kUnknown, {97, 30}, {98, 48}}},
      {"unknown SS3", "\x1bOx", {kUnknown}},
      {"SS3 with a modifier", "\x1bO5P", {kUnknown}},
      {"unknown linux console key", "\x1b[[Z", {kUnknown}},
      {"delay inside CSI", "\x1b[1;5", {kUnknown}, true},
      {"delay after ESC [", "\x1b[", {kUnknown}, true},
      {"delay after ESC O", "\x1bO", {kUnknown}, true},
      {"delay after ESC [ [", "\x1b[[", {kUnknown}, true},
      {"delay inside a table entry", "\x1b[1", {kUnknown}, true},
      {"CSI broken by a control byte", "\x1b[2\r", {kUnknown, kEnter}},
      {"CSI broken by ESC", "\x1b[\x1b[B", {kUnknown, kDown}},
      {"CSI parameter after an intermediate is still inside", "\x1b[ 1", {kUnknown}, true},
      // UTF-8.
      {"e acute", "\xC3\xA9", {{130, 0}}},
      {"sharp s", "\xC3\x9F", {{225, 0}}},
      {"box drawing", "\xE2\x94\x80", {{196, 0}}},
      {"no-break space", "\xC2\xA0", {{255, 0}}},
      {"euro has no code", "\xE2\x82\xAC", {kUnknown}},
      {"four-byte character", "\xF0\x9F\x98\x80", {kUnknown}},
      {"lone continuation byte", "\x80", {kUnknown}},
      {"bytes that never lead", "\xFF\xC0\xF5", {kUnknown, kUnknown, kUnknown}},
      {"lead broken by ASCII", "\xC3" "a", {kUnknown, {97, 30}}},
      {"lead broken by a lead", "\xE2\xC3\xA9", {kUnknown, {130, 0}}},
      {"surrogate", "\xED\xA0\x80", {kUnknown, kUnknown, kUnknown}},
      {"overlong", "\xE0\x80\x80", {kUnknown, kUnknown, kUnknown}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {kUnknown, kUnknown, kUnknown, kUnknown}},
      {"incomplete at the delay", "\xE2\x82", {kUnknown}, true},
      {"lead broken by Esc", "\xC3\x1b", {kUnknown, kEsc}, true},
      // Single bytes.
      {"printable keys", " 1A~z!", {{32, 57}, {49, 2}, {65, 30}, {126, 41}, {122, 44}, {33, 2}}},
      {"Enter, Backspace, Tab, Ctrl-C", "\r\n\x7f\b\t\x03", {kEnter, kEnter, kBackspace, kBackspace, kTab, kCtrlC}},
      {"other control bytes", "\x00\x01\x1a\x1c\x1f"s, {{0, 3}, {1, 30}, {26, 44}, {28, 0}, {31, 0}}},
      // SGR mouse reports: a press of the first button is a click on the
      // terminal's cell (row, column); releases, other buttons, the wheel,
      // motion and modified clicks are each a stroke without a key.
      {"left press", "\x1b[<0;12;5M", {Click(5, 12)}},
      {"the rest are no keys",
       "\x1b[<0;12;5m\x1b[<64;1;1M\x1b[<2;3;3M\x1b[<32;4;4M\x1b[<4;5;5M\x1b[<0;1M",
       {kUnknown, kUnknown, kUnknown, kUnknown, kUnknown, kUnknown}},
      {"a click between keys, far out", "a\x1b[<0;300;200Mb", {{97, 30}, Click(200, 300), {98, 48}}},
      {"a report cut off", "\x1b[<0;1", {kUnknown}, true},
      // Several keys in one read come out in the order typed.
      {"one read",
       "ab\x1b[A\r\x1bOP\x7f\xC3\xA9\x1b[1;5P\x1b" "5x",
       {{97, 30}, {98, 48}, kUp, kEnter, kF1, kBackspace, {130, 0}, kUnknown, kF5, {120, 45}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(BuiltinKeySequences());
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyDecoderTest, TheTableDecides) {
  // found / partial / not a key, and the earlier of two equal entries wins.
  const std::vector<KeySequence> table = {
      {"\x1bX", kF1}, {"\x1bXY", kF2}, {"\x1b[H", kEnd}, {"\x1b[H", kHome}, {"", kF3}, {"\x01", kF4}};
  const std::vector<Case> cases = {
      {"shorter entry waits for the longer", "\x1bX", {kF1}, true},
      {"longer entry", "\x1bXY", {kF2}},
      {"shorter entry, then what broke the longer", "\x1bXZ", {kF1, {90, 44}}},
      {"earlier entry wins", "\x1b[H", {kEnd}},
      {"a table entry over the fixed rules", "\x01", {kF4}},
      {"no built-in entries in this table", "\x1b[A", {kUnknown}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(table);
    ExpectDecodes(decoder, c);
  }
}

// Whatever is inside a control sequence, all of it is one stroke: nothing of
// a broken report may ever be typed into an open field.
TEST(KeyDecoderTest, ControlSequencesAreOneStroke) {
  const std::string report47 = "\x1b[<0;" + std::string(39, '1') + ";5M";  // 47 bytes
  const std::string past32 = "\x1b[" + std::string(100, '9');
  const std::vector<Case> cases = {
      // Reports out of form, each one stroke without a key.
      {"negative column", "\x1b[<0;-11;5M", {kUnknown}},
      {"a second marker", "\x1b[<0;<1M", {kUnknown}},
      {"47-byte report", report47, {kUnknown}},
      {"one field only", "\x1b[<0M", {kUnknown}},
      {"a fourth field", "\x1b[<0;1;1;1M", {kUnknown}},
      {"column past 65535", "\x1b[<0;65536;1M", {kUnknown}},
      {"row 0", "\x1b[<0;1;0M", {kUnknown}},
      {"an intermediate before M", "\x1b[<0;1;1 M", {kUnknown}},
      {"the largest cell is still a click", "\x1b[<0;65535;65535M", {Click(65535, 65535)}},
      {"what follows is typed", "\x1b[<0;-11;5Mab", {kUnknown, {97, 30}, {98, 48}}},
      {"a broken report, then a click", "\x1b[<0;-1;1M\x1b[<0;2;3M", {kUnknown, Click(3, 2)}},
      // Out of order, but one sequence by the grammar.
      {"parameters after an intermediate", "\x1b[1 2;5~", {kUnknown}},
      {"a marker after parameters", "\x1b[1;5<P", {kUnknown}},
      // A byte outside the grammar ends the sequence before itself and is
      // decoded afresh; an ESC starts the next sequence.
      {"ESC inside a report", "\x1b[<0;1\x1b[<0;3;5M", {kUnknown, Click(5, 3)}},
      {"CR inside a report", "\x1b[<0;1\r", {kUnknown, kEnter}},
      {"DEL inside", "\x1b[12\x7f", {kUnknown, kBackspace}},
      {"CAN inside", "\x1b[12\x18", {kUnknown, {24, 45}}},
      {"UTF-8 inside", "\x1b[1\xC3\xA9", {kUnknown, {130, 0}}},
      {"SS3 ended by a control byte", "\x1bO5\r", {kUnknown, kEnter}},
      {"SS3 ended by an intermediate", "\x1bO ", {kUnknown}},
      // Past the 32 bytes kept: read on to the end, still one stroke.
      {"32 bytes, ended", "\x1b[" + std::string(29, '1') + "~", {kUnknown}},
      {"33 bytes, ended", "\x1b[" + std::string(30, '1') + "~", {kUnknown}},
      {"over-long, then its final byte", past32 + "~x", {kUnknown, {120, 45}}},
      {"over-long, ended by CR", past32 + "\r", {kUnknown, kEnter}},
      {"over-long, ended by ESC", past32 + "\x1b[A", {kUnknown, kUp}},
      {"over-long, cut by the delay", past32, {kUnknown}, true},
      {"over-long SS3", "\x1bO" + std::string(40, '5') + "P", {kUnknown}},
      {"over-long SS3, ended by DEL", "\x1bO" + std::string(40, '5') + "\x7f", {kUnknown, kBackspace}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(BuiltinKeySequences());
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyDecoderTest, SequencesSplitBetweenReads) {
  // Without a pause the decoder waits for the rest. A pause longer than the
  // escape delay ends what was held as one stroke without a key (no Esc, so
  // an open field stays open), and what comes after it is new input.
  struct Split {
    const char* name;
    std::string first;
    bool pause;
    std::string second;
    std::vector<KeyStroke> strokes;
  };
  const std::vector<Split> cases = {
      {"a click in two reads", "\x1b[<0;1", false, "3;5M", {Click(5, 13)}},
      {"split right after ESC [", "\x1b[", false, "<0;13;5M", {Click(5, 13)}},
      {"split right after ESC", "\x1b", false, "[<0;13;5M", {Click(5, 13)}},
      {"a key in two reads", "\x1b[1", false, "5~", {kF5}},
      {"a broken report in two reads", "\x1b[<0;-1", false, "1;5M", {kUnknown}},
      {"an over-long report in two reads", "\x1b[<0;" + std::string(30, '1'), false, "11;5M", {kUnknown}},
      {"a click split by a pause", "\x1b[<0;1", true, "3;5M", {kUnknown, {51, 4}, {59, 39}, {53, 6}, {77, 50}}},
      {"a key split by a pause", "\x1b[1", true, "5~", {kUnknown, {53, 6}, {126, 41}}},
      {"an over-long report split by a pause", "\x1b[" + std::string(40, '1'), true, "M", {kUnknown, {77, 50}}},
      {"split after ESC by a pause", "\x1b", true, "[A", {kEsc, {91, 26}, {65, 30}}},
  };
  for (const Split& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(BuiltinKeySequences());
    FeedAll(decoder, c.first);
    std::vector<KeyStroke> got = Drain(decoder);
    EXPECT_EQ(Show(got), "") << "nothing before the rest or the delay";
    EXPECT_TRUE(decoder.Pending());
    if (c.pause) {
      decoder.TimeOut();
      EXPECT_FALSE(decoder.Pending());
    }
    FeedAll(decoder, c.second);
    decoder.TimeOut();
    for (const KeyStroke& stroke : Drain(decoder)) got.push_back(stroke);
    EXPECT_EQ(Show(got), Show(c.strokes));
  }
}

// The older X10 report: ESC [ M, then the button, the column and the row,
// each sent as 32 more.
std::string X10(uint8_t button, uint8_t column, uint8_t row) {
  return "\x1b[M"s + static_cast<char>(button) + static_cast<char>(column) + static_cast<char>(row);
}

TEST(KeyDecoderTest, OlderMouseReports) {
  const std::vector<Case> cases = {
      {"press at the first cell", X10(32, 33, 33), {Click(1, 1)}},
      {"press at column 80, row 24", X10(32, 112, 56), {Click(24, 80)}},
      {"column 95 is the byte DEL", X10(32, 127, 33), {Click(1, 95)}},
      {"column 96 is past 7Fh", X10(32, 128, 40), {Click(8, 96)}},
      {"UTF-8-like bytes are coordinates", X10(32, 0xC3, 0xA9), {Click(137, 163)}},
      {"the last cell the form names", X10(32, 255, 255), {Click(223, 223)}},
      {"release", X10(35, 40, 40), {kUnknown}},
      {"second button", X10(33, 40, 40), {kUnknown}},
      {"third button", X10(34, 40, 40), {kUnknown}},
      {"wheel", X10(96, 40, 40), {kUnknown}},
      {"motion with the button held", X10(64, 40, 40), {kUnknown}},
      {"shift-click", X10(36, 40, 40), {kUnknown}},
      {"ctrl-click", X10(48, 40, 40), {kUnknown}},
      {"a button byte below 32", X10(0, 40, 40), {kUnknown}},
      {"column 0", X10(32, 32, 40), {kUnknown}},
      {"row 0", X10(32, 40, 32), {kUnknown}},
      {"ESC and CR are data inside", X10(32, 0x1b, '\r') + "a", {kUnknown, {97, 30}}},
      {"between keys", "a" + X10(32, 40, 41) + "b", {{97, 30}, Click(9, 8), {98, 48}}},
      {"two in one read", X10(32, 40, 41) + X10(35, 40, 41), {Click(9, 8), kUnknown}},
      {"cut off by the delay", "\x1b[M !", {kUnknown}, true},
      {"other sequences as before", "\x1b[A\x1b[<0;3;4M\x1b[Mx", {kUp, Click(4, 3), kUnknown}, true},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(BuiltinKeySequences(), true);
    ExpectDecodes(decoder, c);
  }
  // Split between reads, with no pause.
  KeyDecoder split(BuiltinKeySequences(), true);
  FeedAll(split, "\x1b[M ");
  EXPECT_TRUE(split.Pending());
  FeedAll(split, "((");
  EXPECT_EQ(Show(Drain(split)), Show({Click(8, 8)}));
}

TEST(KeyDecoderTest, OlderMouseReportsAgainstTheTable) {
  // An entry with the report's first bytes: the report wins where the
  // terminal sends that form, the entry where it does not.
  std::vector<KeySequence> table = {{"\x1b[M", kF1}};
  for (const KeySequence& sequence : BuiltinKeySequences()) table.push_back(sequence);
  const std::vector<Case> legacy = {
      {"a report over F1", X10(32, 40, 41), {Click(9, 8)}},
      {"a cut report is not F1", "\x1b[M", {kUnknown}, true},
  };
  for (const Case& c : legacy) {
    KeyDecoder decoder(table, true);
    ExpectDecodes(decoder, c);
  }
  const std::vector<Case> without = {
      {"F1, then the bytes typed", "\x1b[M !!", {kF1, {32, 57}, {33, 2}, {33, 2}}},
  };
  for (const Case& c : without) {
    KeyDecoder decoder(table, false);
    ExpectDecodes(decoder, c);
  }
  const std::vector<Case> builtin = {
      {"a sequence of its own, then typed", X10(32, 33, 33), {kUnknown, {32, 57}, {33, 2}, {33, 2}}},
      {"high bytes as UTF-8", X10(32, 0xC3, 0xA9), {kUnknown, {32, 57}, {130, 0}}},
  };
  for (const Case& c : builtin) {
    KeyDecoder decoder(BuiltinKeySequences());
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyDecoderTest, KeysThatRunPastTheGrammar) {
  // Key strings of installed terminfo entries that do not end where the
  // grammar ends a sequence. An entry that reaches as far as the sequence,
  // or further, is the key; one shorter than the sequence around it is not.
  const std::vector<KeySequence> table = {
      {"\x1b[OH", kHome},   {"\x1b[1u\x17", kF1}, {"\x1b[\b", kInsert}, {"\x1bO\x1b" "e", kF6},
      {"\x1b[9", kDelete},  {"\x1bOP1", kF11},    {"\x1bOP", kF2},
  };
  const std::vector<Case> cases = {
      {"ESC [ O H", "\x1b[OH", {kHome}},
      {"ESC [ O and another byte", "\x1b[Ox", {kUnknown, {120, 45}}},
      {"ESC [ 1 u ^W", "\x1b[1u\x17", {kF1}},
      {"ESC [ 1 u alone", "\x1b[1u", {kUnknown}, true},
      {"ESC [ BS", "\x1b[\b", {kInsert}},
      {"ESC O ESC e", "\x1bO\x1b" "e", {kF6}},
      {"ESC O P 1", "\x1bOP1", {kF11}},
      {"ESC O P waits for the 1", "\x1bOP", {kF2}, true},
      {"ESC [ 9 waits for the delay", "\x1b[9", {kDelete}, true},
      {"ESC [ 9 twice", "\x1b[9\x1b[9", {kDelete, kDelete}, true},
      {"ESC [ 9 cuts no longer sequence", "\x1b[9;5~", {kUnknown}},
      {"nor one that a letter ends", "\x1b[9a", {kUnknown}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(table);
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyDecoderTest, EscapeDelayBetweenKeys) {
  // Esc typed, the delay runs out, then 1: Esc and the digit, not F1; the
  // same for Enter, which is not Alt+Enter then.
  KeyDecoder decoder(BuiltinKeySequences());
  decoder.Feed(0x1B);
  decoder.TimeOut();
  decoder.Feed('1');
  decoder.Feed(0x1B);
  decoder.TimeOut();
  decoder.Feed('\r');
  EXPECT_EQ(Show(Drain(decoder)), Show({kEsc, {49, 2}, kEsc, kEnter}));
  EXPECT_FALSE(decoder.Pending());
  // A delay with nothing held changes nothing.
  decoder.TimeOut();
  EXPECT_EQ(decoder.Next(), std::nullopt);
}

TEST(KeyDecoderTest, RandomStreamsAreConsumedWhole) {
  // Streams rich in the bytes that start, continue and break sequences. The
  // bytes fed between two moments when nothing is held give at least one
  // stroke and at most one per byte: none is lost, none is split.
  const std::vector<std::string> interesting = {
      "\x1b", "[", "O", "<", "M", "m", "1", ";", "5", "~", "A", "P", " ", "-", "\r", "\x7f", "\xC3", "\xA9",
      "\xE2", "\x82", "\x80", "\xF0", "\xFF", "\x1b[<0;", "\x1b[<64;", "\x1b[M", "\x1b[", "\x1bO", "12;7"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 100), percent(0, 99), anyByte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, interesting.size() - 1);
  for (int run = 0; run < 4000; ++run) {
    SCOPED_TRACE(run);
    KeyDecoder decoder(BuiltinKeySequences(), run % 2 == 1);
    const int pieces = length(random);
    size_t strokes = 0;
    size_t held = 0;  // bytes fed since nothing was held
    const auto stretchEnds = [&] {
      const size_t made = Drain(decoder).size() + strokes;
      ASSERT_GE(made, held > 0 ? 1u : 0u);
      ASSERT_LE(made, held);
      strokes = 0;
      held = 0;
    };
    for (int i = 0; i < pieces; ++i) {
      const std::string piece = percent(random) < 60 ? interesting[pick(random)] : std::string(1, anyByte(random));
      for (const char byte : piece) {
        decoder.Feed(static_cast<uint8_t>(byte));
        ++held;
        if (!decoder.Pending()) {
          stretchEnds();
        } else {
          strokes += Drain(decoder).size();
        }
      }
      if (percent(random) < 3) {
        decoder.TimeOut();
        stretchEnds();
      }
    }
    decoder.TimeOut();
    ASSERT_FALSE(decoder.Pending());
    stretchEnds();
    ASSERT_EQ(decoder.Next(), std::nullopt);
  }
}

// A made-up terminfo entry: capability name to the bytes the key sends.
using Entry = std::map<std::string, std::string>;

std::vector<KeySequence> SequencesOf(const Entry& entry) {
  return TerminfoKeySequences([&entry](const char* name) {
    const auto found = entry.find(name);
    return found == entry.end() ? ""s : found->second;
  });
}

TEST(KeyTerminfoTest, EachCapabilityGivesItsKey) {
  // An xterm's key strings, its Insert key left out of the entry. The decoder
  // gets these alone, without the built-in sequences.
  const Entry xterm = {
      {"kf1", "\x1bOP"},     {"kf2", "\x1bOQ"},     {"kf3", "\x1bOR"},     {"kf4", "\x1bOS"},
      {"kf5", "\x1b[15~"},   {"kf6", "\x1b[17~"},   {"kf7", "\x1b[18~"},   {"kf8", "\x1b[19~"},
      {"kf9", "\x1b[20~"},   {"kf10", "\x1b[21~"},  {"kf11", "\x1b[23~"},  {"kf12", "\x1b[24~"},
      {"kcuu1", "\x1bOA"},   {"kcud1", "\x1bOB"},   {"kcub1", "\x1bOD"},   {"kcuf1", "\x1bOC"},
      {"khome", "\x1bOH"},   {"kend", "\x1bOF"},    {"kpp", "\x1b[5~"},    {"knp", "\x1b[6~"},
      {"kdch1", "\x1b[3~"},  {"kent", "\x1bOM"},    {"kbs", "\x7f"},
  };
  const std::vector<KeySequence> sequences = SequencesOf(xterm);
  EXPECT_EQ(sequences.size(), xterm.size());
  const std::vector<Case> cases = {
      {"F1", "\x1bOP", {kF1}},          {"F2", "\x1bOQ", {kF2}},          {"F3", "\x1bOR", {kF3}},
      {"F4", "\x1bOS", {kF4}},          {"F5", "\x1b[15~", {kF5}},        {"F6", "\x1b[17~", {kF6}},
      {"F7", "\x1b[18~", {kF7}},        {"F8", "\x1b[19~", {kF8}},        {"F9", "\x1b[20~", {kF9}},
      {"F10", "\x1b[21~", {kF10}},      {"F11", "\x1b[23~", {kF11}},      {"F12", "\x1b[24~", {kF12}},
      {"Up", "\x1bOA", {kUp}},          {"Down", "\x1bOB", {kDown}},      {"Left", "\x1bOD", {kLeft}},
      {"Right", "\x1bOC", {kRight}},    {"Home", "\x1bOH", {kHome}},      {"End", "\x1bOF", {kEnd}},
      {"PgUp", "\x1b[5~", {kPageUp}},   {"PgDn", "\x1b[6~", {kPageDown}}, {"Delete", "\x1b[3~", {kDelete}},
      {"keypad Enter", "\x1bOM", {kEnter}}, {"Backspace", "\x7f", {kBackspace}},
      {"Insert, not in the entry", "\x1b[2~", {kUnknown}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(sequences);
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyTerminfoTest, BackspaceWinsWhereDeleteSendsTheSameByte) {
  // Some entries give Delete the DEL byte that Backspace sends as well.
  KeyDecoder decoder(SequencesOf({{"kdch1", "\x7f"}, {"kbs", "\x7f"}}));
  ExpectDecodes(decoder, {"DEL", "\x7f", {kBackspace}});
}

// A real terminal, and keys its terminfo entry names that the built-in
// sequences leave out.
struct TerminalKeys {
  const char* name;
  std::vector<Case> own;
};
void PrintTo(const TerminalKeys& terminal, std::ostream* out) { *out << terminal.name; }

// The key table of a real terminal, from its installed terminfo entry.
class KeyTerminalTest : public ::testing::TestWithParam<TerminalKeys> {
 protected:
  void SetUp() override {
    fd_ = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd_, 0);
    previous_ = cur_term;
    int status = 0;
    constexpr int kCursesOk = 0;
    if (setupterm(GetParam().name, fd_, &status) != kCursesOk) GTEST_SKIP() << GetParam().name << " is not installed";
    own_ = cur_term;
  }

  void TearDown() override {
    if (own_ != nullptr) {
      set_curterm(previous_);
      del_curterm(own_);
    }
    if (fd_ >= 0) close(fd_);
  }

  int fd_ = -1;
  TERMINAL* previous_ = nullptr;
  TERMINAL* own_ = nullptr;
};

TEST_P(KeyTerminalTest, CommonSequencesDecode) {
  const std::vector<Case> cases = {
      {"F1 SS3", "\x1bOP", {kF1}},          {"F2 SS3", "\x1bOQ", {kF2}},       {"F3 SS3", "\x1bOR", {kF3}},
      {"F4 SS3", "\x1bOS", {kF4}},          {"F1 VT", "\x1b[11~", {kF1}},      {"F4 VT", "\x1b[14~", {kF4}},
      {"F1 linux", "\x1b[[A", {kF1}},       {"F5 linux", "\x1b[[E", {kF5}},    {"F5", "\x1b[15~", {kF5}},
      {"F6", "\x1b[17~", {kF6}},            {"F7", "\x1b[18~", {kF7}},         {"F8", "\x1b[19~", {kF8}},
      {"F9", "\x1b[20~", {kF9}},            {"F10", "\x1b[21~", {kF10}},       {"F11", "\x1b[23~", {kF11}},
      {"F12", "\x1b[24~", {kF12}},          {"Up", "\x1b[A", {kUp}},           {"Down", "\x1b[B", {kDown}},
      {"Right", "\x1b[C", {kRight}},        {"Left", "\x1b[D", {kLeft}},       {"Up SS3", "\x1bOA", {kUp}},
      {"Down SS3", "\x1bOB", {kDown}},      {"Right SS3", "\x1bOC", {kRight}}, {"Left SS3", "\x1bOD", {kLeft}},
      {"Home", "\x1b[H", {kHome}},          {"End", "\x1b[F", {kEnd}},         {"Home VT", "\x1b[1~", {kHome}},
      {"End VT", "\x1b[4~", {kEnd}},        {"Home SS3", "\x1bOH", {kHome}},   {"End SS3", "\x1bOF", {kEnd}},
      {"Insert", "\x1b[2~", {kInsert}},     {"Delete", "\x1b[3~", {kDelete}},  {"PgUp", "\x1b[5~", {kPageUp}},
      {"PgDn", "\x1b[6~", {kPageDown}},     {"Enter", "\r", {kEnter}},         {"keypad Enter", "\x1bOM", {kEnter}},
      {"DEL", "\x7f", {kBackspace}},        {"^H", "\b", {kBackspace}},        {"Esc", "\x1b", {kEsc}, true},
      {"Tab", "\t", {kTab}},                {"Ctrl-C", "\x03", {kCtrlC}},      {"Alt+1", "\x1b" "1", {kF1}},
      {"Alt+5", "\x1b" "5", {kF5}},         {"Alt+0", "\x1b" "0", {kF10}},     {"Alt+x", "\x1bx", {{0, 45}}},
      {"unknown", "\x1b[1;2A", {kUnknown}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(KeyTableForCurrentTerminal());
    ExpectDecodes(decoder, c);
  }
}

TEST_P(KeyTerminalTest, OwnKeyStringsDecode) {
  for (const Case& c : GetParam().own) {
    KeyDecoder decoder(KeyTableForCurrentTerminal());
    ExpectDecodes(decoder, c);
  }
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string text;
  for (const char byte : bytes) {
    const auto c = static_cast<unsigned char>(byte);
    text += kDigits[c >> 4];
    text += kDigits[c & 15];
  }
  return text;
}

std::string CapabilityOrEmpty(const char* name) {
  const char* value = tigetstr(const_cast<char*>(name));
  if (value == nullptr || reinterpret_cast<intptr_t>(value) == -1) return {};
  return value;
}

// Every installed terminfo entry: each key string it names is its key, alone
// and twice in a row, with the mouse report form the entry declares on.
// Strings two keys of one entry share are left out: only one can win.
TEST(KeyTerminalSweepTest, EveryEntrysKeyStringsDecode) {
  std::set<std::string> names;
  for (const char* folder : {"/usr/share/terminfo", "/lib/terminfo", "/etc/terminfo"}) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
      if (it->is_regular_file()) names.insert(it->path().filename().string());
    }
  }
  ASSERT_TRUE(names.contains("xterm") && names.contains("linux")) << "no terminfo database found";
  const int fd = open("/dev/null", O_WRONLY);
  ASSERT_GE(fd, 0);
  TERMINAL* const previous = cur_term;
  std::vector<std::string> failures;
  for (const std::string& name : names) {
    int status = 0;
    constexpr int kCursesOk = 0;
    const bool loaded = setupterm(name.c_str(), fd, &status) == kCursesOk;
    std::vector<KeySequence> own, table;
    bool legacyMouse = false;
    if (loaded) {
      own = TerminfoKeySequences(CapabilityOrEmpty);
      table = KeyTableForCurrentTerminal();
      legacyMouse = CapabilityOrEmpty("kmous") == "\x1b[M";
    }
    // A refused entry (a hardcopy terminal) is left loaded all the same.
    if (cur_term != previous) {
      TERMINAL* const entry = cur_term;
      set_curterm(previous);
      del_curterm(entry);
    }
    std::map<std::string, int> uses;
    for (const KeySequence& sequence : own) ++uses[sequence.bytes];
    for (const KeySequence& sequence : own) {
      if (uses[sequence.bytes] > 1) continue;
      KeyDecoder decoder(table, legacyMouse);
      FeedAll(decoder, sequence.bytes + sequence.bytes);
      decoder.TimeOut();
      const std::string got = Show(Drain(decoder));
      if (got != Show({sequence.stroke, sequence.stroke})) {
        failures.push_back(name + " " + Hex(sequence.bytes) + " gives " + got);
      }
    }
  }
  close(fd);
  std::string shown;
  for (size_t i = 0; i < failures.size() && i < 30; ++i) shown += failures[i] + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " key strings decode wrongly, among them:\n" << shown;
}

INSTANTIATE_TEST_SUITE_P(
    KeyTerminals, KeyTerminalTest,
    ::testing::Values(TerminalKeys{"xterm", {}}, TerminalKeys{"xterm-256color", {}}, TerminalKeys{"screen", {}},
                      TerminalKeys{"tmux-256color", {}}, TerminalKeys{"linux", {}},
                      // The VT100 has no F5..F10: its entry names keypad keys for them.
                      TerminalKeys{"vt100",
                                   {{"F5", "\x1bOt", {kF5}},
                                    {"F6", "\x1bOu", {kF6}},
                                    {"F7", "\x1bOv", {kF7}},
                                    {"F8", "\x1bOl", {kF8}},
                                    {"F9", "\x1bOw", {kF9}},
                                    {"F10", "\x1bOx", {kF10}}}}),
    [](const ::testing::TestParamInfo<TerminalKeys>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace quelt
