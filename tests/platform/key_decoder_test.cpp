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
#include "platform/terminal/terminfo_string.h"

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {
namespace {

using namespace std::string_literals;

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
      {"lone Esc only after the delay", "\x1b", {keys::Esc}, true},
      {"Esc Esc: the second starts afresh", "\x1b\x1b", {keys::Esc, keys::Esc}, true},
      {"Esc then a cursor key", "\x1b\x1b[A", {keys::Esc, keys::Up}},
      {"Esc before a control byte", "\x1b\x01", {keys::Esc, {1, 30}}},
      {"Alt+Enter is one ignored stroke", "\x1b\r", {keys::None}},
      {"Alt+Ctrl+J, the other Enter", "\x1b\n", {keys::None}},
      {"Alt+Backspace as DEL", "\x1b\x7f", {keys::None}},
      {"Alt+Backspace as BS", "\x1b\b", {keys::None}},
      {"Alt+Tab", "\x1b\t", {keys::None}},
      {"Alt+Enter, then a key", "\x1b\ra\x1b\x7f\r", {keys::None, {97, 30}, keys::None, keys::Enter}},
      {"Esc Esc Enter: Esc, then Alt+Enter", "\x1b\x1b\r", {keys::Esc, keys::None}},
      {"Alt+letter", "\x1b" "a", {{0, 30}}},
      {"Alt+capital letter", "\x1bZ", {{0, 44}}},
      {"Alt+punctuation", "\x1b/", {{0, 53}}},
      {"Alt+1 is F1", "\x1b" "1", {keys::F(1)}},
      {"Alt+9 is F9", "\x1b" "9", {keys::F(9)}},
      {"Alt+0 is F10", "\x1b" "0", {keys::F(10)}},
      // Table entries: the longest match wins.
      {"F1 over Home", "\x1b[11~", {keys::F(1)}},
      {"Home", "\x1b[1~", {keys::Home}},
      {"F12", "\x1b[24~", {keys::F(12)}},
      {"linux console F5", "\x1b[[E", {keys::F(5)}},
      {"keypad Enter", "\x1bOM", {keys::Enter}},
      {"Shift+Tab", "\x1b[Z", {{0, 15}}},
      // Unknown sequences are one stroke, never Esc and typed characters.
      {"modified F1", "\x1b[1;5P", {keys::None}},
      {"modified F5", "\x1b[15;2~", {keys::None}},
      {"private marker and intermediate", "\x1b[=1 q", {keys::None}},
      {"unknown CSI, then text", "\x1b[200~ab", {keys::None, {97, 30}, {98, 48}}},
      {"unknown SS3", "\x1bOx", {keys::None}},
      {"SS3 with a modifier", "\x1bO5P", {keys::None}},
      {"unknown linux console key", "\x1b[[Z", {keys::None}},
      {"delay inside CSI", "\x1b[1;5", {keys::None}, true},
      {"delay after ESC [", "\x1b[", {keys::None}, true},
      {"delay after ESC O", "\x1bO", {keys::None}, true},
      {"delay after ESC [ [", "\x1b[[", {keys::None}, true},
      {"delay inside a table entry", "\x1b[1", {keys::None}, true},
      {"CSI broken by a control byte", "\x1b[2\r", {keys::None, keys::Enter}},
      {"CSI broken by ESC", "\x1b[\x1b[B", {keys::None, keys::Down}},
      {"CSI parameter after an intermediate is still inside", "\x1b[ 1", {keys::None}, true},
      // UTF-8.
      {"e acute", "\xC3\xA9", {{130, 0}}},
      {"sharp s", "\xC3\x9F", {{225, 0}}},
      {"box drawing", "\xE2\x94\x80", {{196, 0}}},
      {"no-break space", "\xC2\xA0", {{255, 0}}},
      {"euro has no code", "\xE2\x82\xAC", {keys::None}},
      {"four-byte character", "\xF0\x9F\x98\x80", {keys::None}},
      {"lone continuation byte", "\x80", {keys::None}},
      {"bytes that never lead", "\xFF\xC0\xF5", {keys::None, keys::None, keys::None}},
      {"lead broken by ASCII", "\xC3" "a", {keys::None, {97, 30}}},
      {"lead broken by a lead", "\xE2\xC3\xA9", {keys::None, {130, 0}}},
      {"surrogate", "\xED\xA0\x80", {keys::None, keys::None, keys::None}},
      {"overlong", "\xE0\x80\x80", {keys::None, keys::None, keys::None}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {keys::None, keys::None, keys::None, keys::None}},
      {"incomplete at the delay", "\xE2\x82", {keys::None}, true},
      {"lead broken by Esc", "\xC3\x1b", {keys::None, keys::Esc}, true},
      // Single bytes.
      {"printable keys", " 1A~z!", {{32, 57}, {49, 2}, {65, 30}, {126, 41}, {122, 44}, {33, 2}}},
      // The line feed is Ctrl+J (character 10 on the J key), not a second Enter.
      {"Enter, Ctrl-J, Backspace, Tab, Ctrl-C", "\r\n\x7f\b\t\x03", {keys::Enter, {10, 36}, keys::Backspace, keys::Backspace, keys::Tab, keys::CtrlC}},
      {"other control bytes", "\x00\x01\x1a\x1c\x1f"s, {{0, 3}, {1, 30}, {26, 44}, {28, 0}, {31, 0}}},
      // SGR mouse reports: a press of the first button is a click on the
      // terminal's cell (row, column); releases, other buttons, the wheel,
      // motion and modified clicks are each a stroke without a key.
      {"left press", "\x1b[<0;12;5M", {keys::Click(5, 12)}},
      {"the rest are no keys",
       "\x1b[<0;12;5m\x1b[<64;1;1M\x1b[<2;3;3M\x1b[<32;4;4M\x1b[<4;5;5M\x1b[<0;1M",
       {keys::None, keys::None, keys::None, keys::None, keys::None, keys::None}},
      {"a click between keys, far out", "a\x1b[<0;300;200Mb", {{97, 30}, keys::Click(200, 300), {98, 48}}},
      {"a report cut off", "\x1b[<0;1", {keys::None}, true},
      // Several keys in one read come out in the order typed.
      {"one read",
       "ab\x1b[A\r\x1bOP\x7f\xC3\xA9\x1b[1;5P\x1b" "5x",
       {{97, 30}, {98, 48}, keys::Up, keys::Enter, keys::F(1), keys::Backspace, {130, 0}, keys::None, keys::F(5), {120, 45}}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(BuiltinKeySequences());
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyDecoderTest, TheTableDecides) {
  // found / partial / not a key, and the earlier of two equal entries wins.
  const std::vector<KeySequence> table = {
      {"\x1bX", keys::F(1)}, {"\x1bXY", keys::F(2)}, {"\x1b[H", keys::End}, {"\x1b[H", keys::Home}, {"", keys::F(3)}, {"\x01", keys::F(4)}};
  const std::vector<Case> cases = {
      {"shorter entry waits for the longer", "\x1bX", {keys::F(1)}, true},
      {"longer entry", "\x1bXY", {keys::F(2)}},
      {"shorter entry, then what broke the longer", "\x1bXZ", {keys::F(1), {90, 44}}},
      {"earlier entry wins", "\x1b[H", {keys::End}},
      {"a table entry over the fixed rules", "\x01", {keys::F(4)}},
      {"no built-in entries in this table", "\x1b[A", {keys::None}},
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
      {"negative column", "\x1b[<0;-11;5M", {keys::None}},
      {"a second marker", "\x1b[<0;<1M", {keys::None}},
      {"47-byte report", report47, {keys::None}},
      {"one field only", "\x1b[<0M", {keys::None}},
      {"a fourth field", "\x1b[<0;1;1;1M", {keys::None}},
      {"column past 65535", "\x1b[<0;65536;1M", {keys::None}},
      {"row 0", "\x1b[<0;1;0M", {keys::None}},
      {"an intermediate before M", "\x1b[<0;1;1 M", {keys::None}},
      {"the largest cell is still a click", "\x1b[<0;65535;65535M", {keys::Click(65535, 65535)}},
      {"what follows is typed", "\x1b[<0;-11;5Mab", {keys::None, {97, 30}, {98, 48}}},
      {"a broken report, then a click", "\x1b[<0;-1;1M\x1b[<0;2;3M", {keys::None, keys::Click(3, 2)}},
      // Out of order, but one sequence by the grammar.
      {"parameters after an intermediate", "\x1b[1 2;5~", {keys::None}},
      {"a marker after parameters", "\x1b[1;5<P", {keys::None}},
      // A byte outside the grammar ends the sequence before itself and is
      // decoded afresh; an ESC starts the next sequence.
      {"ESC inside a report", "\x1b[<0;1\x1b[<0;3;5M", {keys::None, keys::Click(5, 3)}},
      {"CR inside a report", "\x1b[<0;1\r", {keys::None, keys::Enter}},
      {"DEL inside", "\x1b[12\x7f", {keys::None, keys::Backspace}},
      {"CAN inside", "\x1b[12\x18", {keys::None, {24, 45}}},
      {"UTF-8 inside", "\x1b[1\xC3\xA9", {keys::None, {130, 0}}},
      {"SS3 ended by a control byte", "\x1bO5\r", {keys::None, keys::Enter}},
      {"SS3 ended by an intermediate", "\x1bO ", {keys::None}},
      // Past the 32 bytes kept: read on to the end, still one stroke.
      {"32 bytes, ended", "\x1b[" + std::string(29, '1') + "~", {keys::None}},
      {"33 bytes, ended", "\x1b[" + std::string(30, '1') + "~", {keys::None}},
      {"over-long, then its final byte", past32 + "~x", {keys::None, {120, 45}}},
      {"over-long, ended by CR", past32 + "\r", {keys::None, keys::Enter}},
      {"over-long, ended by ESC", past32 + "\x1b[A", {keys::None, keys::Up}},
      {"over-long, cut by the delay", past32, {keys::None}, true},
      {"over-long SS3", "\x1bO" + std::string(40, '5') + "P", {keys::None}},
      {"over-long SS3, ended by DEL", "\x1bO" + std::string(40, '5') + "\x7f", {keys::None, keys::Backspace}},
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
      {"a click in two reads", "\x1b[<0;1", false, "3;5M", {keys::Click(5, 13)}},
      {"split right after ESC [", "\x1b[", false, "<0;13;5M", {keys::Click(5, 13)}},
      {"split right after ESC", "\x1b", false, "[<0;13;5M", {keys::Click(5, 13)}},
      {"a key in two reads", "\x1b[1", false, "5~", {keys::F(5)}},
      {"a broken report in two reads", "\x1b[<0;-1", false, "1;5M", {keys::None}},
      {"an over-long report in two reads", "\x1b[<0;" + std::string(30, '1'), false, "11;5M", {keys::None}},
      {"a click split by a pause", "\x1b[<0;1", true, "3;5M", {keys::None, {51, 4}, {59, 39}, {53, 6}, {77, 50}}},
      {"a key split by a pause", "\x1b[1", true, "5~", {keys::None, {53, 6}, {126, 41}}},
      {"an over-long report split by a pause", "\x1b[" + std::string(40, '1'), true, "M", {keys::None, {77, 50}}},
      {"split after ESC by a pause", "\x1b", true, "[A", {keys::Esc, {91, 26}, {65, 30}}},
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

TEST(KeyDecoderTest, TheTerminalsAnswersAreNoStrokes) {
  // Answers give no stroke, whatever their length and however the escape
  // delay falls in them; 9Bh is ESC [ outside a UTF-8 character.
  struct AnswerCase {
    const char* name;
    std::vector<std::string> parts;  // with the escape delay run out between them
    std::vector<TerminalAnswer> answers;
    std::vector<KeyStroke> strokes;
  };
  const std::vector<AnswerCase> cases = {
      {"primary, then a key", {"\x1b[?1;2cx"}, {{false, 1, 'c'}}, {{'x', 45}}},
      {"secondary: GNU screen", {"\x1b[>83;40903;0c"}, {{true, 83, 'c'}}, {}},
      {"xterm's long primary", {"\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}, {{false, 64, 'c'}}, {}},
      {"a mode report is an answer too", {"\x1b[?1000;2$y"}, {{false, 1000, 'y'}}, {}},
      {"no parameters", {"\x1b[>c"}, {{true, -1, 'c'}}, {}},
      {"a huge first parameter is capped", {"\x1b[>" + std::string(40, '9') + "c"}, {{true, 99999, 'c'}}, {}},
      {"split by the delay", {"\x1b[?6", "2;22c"}, {{false, 62, 'c'}}, {}},
      {"8-bit", {"\x9b?62;22c\x9b>1;4000;29c"}, {{false, 62, 'c'}, {true, 1, 'c'}}, {}},
      {"8-bit key", {"\x9b" "A\x9b" "21~"}, {}, {keys::Up, keys::F(10)}},
      {"8-bit click", {"\x9b<0;3;4M"}, {}, {keys::Click(4, 3)}},
      {"9Bh inside a character", {"\xE2\x95\x9B"}, {}, {{0xBE, 0}}},
      {"cut by Esc", {"\x1b[?1\x1bx"}, {{false, 1, '\0'}}, {keys::Key(45)}},
      {"between keys", {"a\x1b[?1;2cb"}, {{false, 1, 'c'}}, {{'a', 30}, {'b', 48}}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder(BuiltinKeySequences());
    std::vector<KeyStroke> strokes;
    for (const std::string& part : c.parts) {
      FeedAll(decoder, part);
      decoder.TimeOut();
      for (const KeyStroke& stroke : Drain(decoder)) strokes.push_back(stroke);
    }
    std::vector<TerminalAnswer> answers;
    while (const std::optional<TerminalAnswer> answer = decoder.NextAnswer()) answers.push_back(*answer);
    EXPECT_EQ(Show(strokes), Show(c.strokes));
    EXPECT_EQ(answers, c.answers);
    EXPECT_FALSE(decoder.Pending());
    EXPECT_EQ(decoder.Held(), "");
  }
  // An answer under way is held as its start, for the drain on the way out.
  KeyDecoder decoder(BuiltinKeySequences());
  FeedAll(decoder, "\x1b[>41;3");
  EXPECT_EQ(decoder.Held(), "\x1b[>");
  EXPECT_FALSE(decoder.Pending());
  // A terminfo key sent with the 8-bit introducer.
  KeyDecoder eightBit({{"\x9b" "11~", keys::F(12)}});
  FeedAll(eightBit, "\x9b" "11~");
  EXPECT_EQ(Show(Drain(eightBit)), Show({keys::F(12)}));
}

TEST(KeyDecoderTest, AHeldButtonIsKnownUntilItsRelease) {
  struct ButtonCase {
    const char* name;
    std::string bytes;
    bool legacy;
    bool down;
  };
  const ButtonCase cases[] = {
      {"a press", "\x1b[<0;3;4M", false, true},
      {"a press and its release", "\x1b[<0;3;4M\x1b[<0;3;4m", false, false},
      {"another button's press", "\x1b[<2;3;4M", false, true},
      {"a modified press", "\x1b[<4;3;4M", false, true},
      {"the wheel", "\x1b[<64;3;4M", false, false},
      {"motion with the button held keeps it", "\x1b[<0;3;4M\x1b[<32;4;4M", false, true},
      {"older form: press", "\x1b[M ((", true, true},
      {"older form: press and release", "\x1b[M ((\x1b[M#((", true, false},
      {"older form: the wheel", "\x1b[M`((", true, false},
      {"keys press nothing", "\x1b[Aab", false, false},
  };
  for (const ButtonCase& c : cases) {
    KeyDecoder decoder(BuiltinKeySequences(), c.legacy);
    FeedAll(decoder, c.bytes);
    EXPECT_EQ(decoder.ButtonDown(), c.down) << c.name;
  }
}

TEST(KeyDecoderTest, OlderMouseReports) {
  const std::vector<Case> cases = {
      {"press at the first cell", X10(32, 33, 33), {keys::Click(1, 1)}},
      {"press at column 80, row 24", X10(32, 112, 56), {keys::Click(24, 80)}},
      {"column 95 is the byte DEL", X10(32, 127, 33), {keys::Click(1, 95)}},
      {"column 96 is past 7Fh", X10(32, 128, 40), {keys::Click(8, 96)}},
      {"UTF-8-like bytes are coordinates", X10(32, 0xC3, 0xA9), {keys::Click(137, 163)}},
      {"the last cell the form names", X10(32, 255, 255), {keys::Click(223, 223)}},
      {"release", X10(35, 40, 40), {keys::None}},
      {"second button", X10(33, 40, 40), {keys::None}},
      {"third button", X10(34, 40, 40), {keys::None}},
      {"wheel", X10(96, 40, 40), {keys::None}},
      {"motion with the button held", X10(64, 40, 40), {keys::None}},
      {"shift-click", X10(36, 40, 40), {keys::None}},
      {"ctrl-click", X10(48, 40, 40), {keys::None}},
      {"a button byte below 32", X10(0, 40, 40), {keys::None}},
      {"column 0", X10(32, 32, 40), {keys::None}},
      {"row 0", X10(32, 40, 32), {keys::None}},
      {"ESC and CR are data inside", X10(32, 0x1b, '\r') + "a", {keys::None, {97, 30}}},
      {"between keys", "a" + X10(32, 40, 41) + "b", {{97, 30}, keys::Click(9, 8), {98, 48}}},
      {"two in one read", X10(32, 40, 41) + X10(35, 40, 41), {keys::Click(9, 8), keys::None}},
      {"cut off by the delay", "\x1b[M !", {keys::None}, true},
      {"other sequences as before", "\x1b[A\x1b[<0;3;4M\x1b[Mx", {keys::Up, keys::Click(4, 3), keys::None}, true},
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
  EXPECT_EQ(Show(Drain(split)), Show({keys::Click(8, 8)}));
}

TEST(KeyDecoderTest, OlderMouseReportsAgainstTheTable) {
  // An entry with the report's first bytes: the report wins where the
  // terminal sends that form, the entry where it does not.
  std::vector<KeySequence> table = {{"\x1b[M", keys::F(1)}};
  for (const KeySequence& sequence : BuiltinKeySequences()) table.push_back(sequence);
  const std::vector<Case> legacy = {
      {"a report over F1", X10(32, 40, 41), {keys::Click(9, 8)}},
      {"a cut report is not F1", "\x1b[M", {keys::None}, true},
  };
  for (const Case& c : legacy) {
    KeyDecoder decoder(table, true);
    ExpectDecodes(decoder, c);
  }
  const std::vector<Case> without = {
      {"F1, then the bytes typed", "\x1b[M !!", {keys::F(1), {32, 57}, {33, 2}, {33, 2}}},
  };
  for (const Case& c : without) {
    KeyDecoder decoder(table, false);
    ExpectDecodes(decoder, c);
  }
  const std::vector<Case> builtin = {
      {"a sequence of its own, then typed", X10(32, 33, 33), {keys::None, {32, 57}, {33, 2}, {33, 2}}},
      {"high bytes as UTF-8", X10(32, 0xC3, 0xA9), {keys::None, {32, 57}, {130, 0}}},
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
      {"\x1b[OH", keys::Home},   {"\x1b[1u\x17", keys::F(1)}, {"\x1b[\b", keys::Insert}, {"\x1bO\x1b" "e", keys::F(6)},
      {"\x1b[9", keys::Delete},  {"\x1bOP1", keys::F(11)},    {"\x1bOP", keys::F(2)},
  };
  const std::vector<Case> cases = {
      {"ESC [ O H", "\x1b[OH", {keys::Home}},
      {"ESC [ O and another byte", "\x1b[Ox", {keys::None, {120, 45}}},
      {"ESC [ 1 u ^W", "\x1b[1u\x17", {keys::F(1)}},
      {"ESC [ 1 u alone", "\x1b[1u", {keys::None}, true},
      {"ESC [ BS", "\x1b[\b", {keys::Insert}},
      {"ESC O ESC e", "\x1bO\x1b" "e", {keys::F(6)}},
      {"ESC O P 1", "\x1bOP1", {keys::F(11)}},
      {"ESC O P waits for the 1", "\x1bOP", {keys::F(2)}, true},
      {"ESC [ 9 waits for the delay", "\x1b[9", {keys::Delete}, true},
      {"ESC [ 9 twice", "\x1b[9\x1b[9", {keys::Delete, keys::Delete}, true},
      {"ESC [ 9 cuts no longer sequence", "\x1b[9;5~", {keys::None}},
      {"nor one that a letter ends", "\x1b[9a", {keys::None}},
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
  EXPECT_EQ(Show(Drain(decoder)), Show({keys::Esc, {49, 2}, keys::Esc, keys::Enter}));
  EXPECT_FALSE(decoder.Pending());
  // A delay with nothing held changes nothing.
  decoder.TimeOut();
  EXPECT_EQ(decoder.Next(), std::nullopt);
}

TEST(KeyDecoderTest, RandomStreamsAreConsumedWhole) {
  // Streams rich in the bytes that start, continue and break sequences. The
  // bytes fed between two moments when nothing is held give at least one
  // stroke or answer and at most one per byte (9Bh counts as the two bytes
  // ESC [): none is lost, none is split.
  const std::vector<std::string> interesting = {
      "\x1b", "[", "O", "<", "M", "m", "1", ";", "5", "~", "A", "P", " ", "-", "\r", "\x7f", "\xC3", "\xA9",
      "\xE2", "\x82", "\x80", "\xF0", "\xFF", "\x1b[<0;", "\x1b[<64;", "\x1b[M", "\x1b[", "\x1bO", "12;7",
      "\x9b", "\x1b[?", "\x1b[>", "c"};
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 100), percent(0, 99), anyByte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, interesting.size() - 1);
  for (int run = 0; run < 4000; ++run) {
    SCOPED_TRACE(run);
    KeyDecoder decoder(BuiltinKeySequences(), run % 2 == 1);
    const int pieces = length(random);
    size_t strokes = 0;
    size_t held = 0;  // bytes fed since nothing was held
    const auto answers = [&] {
      size_t count = 0;
      while (decoder.NextAnswer()) ++count;
      return count;
    };
    const auto stretchEnds = [&] {
      const size_t made = Drain(decoder).size() + answers() + strokes;
      ASSERT_GE(made, held > 0 ? 1u : 0u);
      ASSERT_LE(made, held);
      strokes = 0;
      held = 0;
    };
    for (int i = 0; i < pieces; ++i) {
      const std::string piece = percent(random) < 60 ? interesting[pick(random)] : std::string(1, anyByte(random));
      for (const char byte : piece) {
        decoder.Feed(static_cast<uint8_t>(byte));
        held += static_cast<uint8_t>(byte) == 0x9b ? 2 : 1;
        if (!decoder.Pending() && decoder.Held().empty()) {
          stretchEnds();
        } else {
          strokes += Drain(decoder).size() + answers();
        }
      }
      if (percent(random) < 3) {
        decoder.TimeOut();
        // An answer under way outlasts the escape delay.
        if (decoder.Held().empty()) {
          stretchEnds();
        } else {
          strokes += Drain(decoder).size() + answers();
        }
      }
    }
    decoder.TimeOut();
    ASSERT_FALSE(decoder.Pending());
    // An answer under way ends at its last byte.
    if (!decoder.Held().empty()) {
      decoder.Feed('c');
      ++held;
    }
    ASSERT_EQ(decoder.Held(), "");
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
      {"F1", "\x1bOP", {keys::F(1)}},          {"F2", "\x1bOQ", {keys::F(2)}},          {"F3", "\x1bOR", {keys::F(3)}},
      {"F4", "\x1bOS", {keys::F(4)}},          {"F5", "\x1b[15~", {keys::F(5)}},        {"F6", "\x1b[17~", {keys::F(6)}},
      {"F7", "\x1b[18~", {keys::F(7)}},        {"F8", "\x1b[19~", {keys::F(8)}},        {"F9", "\x1b[20~", {keys::F(9)}},
      {"F10", "\x1b[21~", {keys::F(10)}},      {"F11", "\x1b[23~", {keys::F(11)}},      {"F12", "\x1b[24~", {keys::F(12)}},
      {"Up", "\x1bOA", {keys::Up}},          {"Down", "\x1bOB", {keys::Down}},      {"Left", "\x1bOD", {keys::Left}},
      {"Right", "\x1bOC", {keys::Right}},    {"Home", "\x1bOH", {keys::Home}},      {"End", "\x1bOF", {keys::End}},
      {"PgUp", "\x1b[5~", {keys::PageUp}},   {"PgDn", "\x1b[6~", {keys::PageDown}}, {"Delete", "\x1b[3~", {keys::Delete}},
      {"keypad Enter", "\x1bOM", {keys::Enter}}, {"Backspace", "\x7f", {keys::Backspace}},
      {"Insert, not in the entry", "\x1b[2~", {keys::None}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(sequences);
    ExpectDecodes(decoder, c);
  }
}

TEST(KeyTerminfoTest, BackspaceWinsWhereDeleteSendsTheSameByte) {
  // Some entries give Delete the DEL byte that Backspace sends as well.
  KeyDecoder decoder(SequencesOf({{"kdch1", "\x7f"}, {"kbs", "\x7f"}}));
  ExpectDecodes(decoder, {"DEL", "\x7f", {keys::Backspace}});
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
      {"F1 SS3", "\x1bOP", {keys::F(1)}},          {"F2 SS3", "\x1bOQ", {keys::F(2)}},       {"F3 SS3", "\x1bOR", {keys::F(3)}},
      {"F4 SS3", "\x1bOS", {keys::F(4)}},          {"F1 VT", "\x1b[11~", {keys::F(1)}},      {"F4 VT", "\x1b[14~", {keys::F(4)}},
      {"F1 linux", "\x1b[[A", {keys::F(1)}},       {"F5 linux", "\x1b[[E", {keys::F(5)}},    {"F5", "\x1b[15~", {keys::F(5)}},
      {"F6", "\x1b[17~", {keys::F(6)}},            {"F7", "\x1b[18~", {keys::F(7)}},         {"F8", "\x1b[19~", {keys::F(8)}},
      {"F9", "\x1b[20~", {keys::F(9)}},            {"F10", "\x1b[21~", {keys::F(10)}},       {"F11", "\x1b[23~", {keys::F(11)}},
      {"F12", "\x1b[24~", {keys::F(12)}},          {"Up", "\x1b[A", {keys::Up}},           {"Down", "\x1b[B", {keys::Down}},
      {"Right", "\x1b[C", {keys::Right}},        {"Left", "\x1b[D", {keys::Left}},       {"Up SS3", "\x1bOA", {keys::Up}},
      {"Down SS3", "\x1bOB", {keys::Down}},      {"Right SS3", "\x1bOC", {keys::Right}}, {"Left SS3", "\x1bOD", {keys::Left}},
      {"Home", "\x1b[H", {keys::Home}},          {"End", "\x1b[F", {keys::End}},         {"Home VT", "\x1b[1~", {keys::Home}},
      {"End VT", "\x1b[4~", {keys::End}},        {"Home SS3", "\x1bOH", {keys::Home}},   {"End SS3", "\x1bOF", {keys::End}},
      {"Insert", "\x1b[2~", {keys::Insert}},     {"Delete", "\x1b[3~", {keys::Delete}},  {"PgUp", "\x1b[5~", {keys::PageUp}},
      {"PgDn", "\x1b[6~", {keys::PageDown}},     {"Enter", "\r", {keys::Enter}},         {"keypad Enter", "\x1bOM", {keys::Enter}},
      {"DEL", "\x7f", {keys::Backspace}},        {"^H", "\b", {keys::Backspace}},        {"Esc", "\x1b", {keys::Esc}, true},
      {"Tab", "\t", {keys::Tab}},                {"Ctrl-C", "\x03", {keys::CtrlC}},      {"Alt+1", "\x1b" "1", {keys::F(1)}},
      {"Alt+5", "\x1b" "5", {keys::F(5)}},         {"Alt+0", "\x1b" "0", {keys::F(10)}},     {"Alt+x", "\x1bx", {{0, 45}}},
      {"unknown", "\x1b[1;2A", {keys::None}},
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
      own = TerminfoKeySequences(TerminfoString);
      table = KeyTableForCurrentTerminal();
      legacyMouse = TerminfoString("kmous") == "\x1b[M";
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
                                   {{"F5", "\x1bOt", {keys::F(5)}},
                                    {"F6", "\x1bOu", {keys::F(6)}},
                                    {"F7", "\x1bOv", {keys::F(7)}},
                                    {"F8", "\x1bOl", {keys::F(8)}},
                                    {"F9", "\x1bOw", {keys::F(9)}},
                                    {"F10", "\x1bOx", {keys::F(10)}}}}),
    [](const ::testing::TestParamInfo<TerminalKeys>& info) {
      std::string name = info.param.name;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

}  // namespace
}  // namespace quelt
