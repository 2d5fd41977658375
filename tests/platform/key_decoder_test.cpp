// The key decoder: byte sequences to PC key strokes, with the built-in table,
// small hand-made tables, random streams, a made-up terminfo entry, and the
// tables of real terminals built from their installed terminfo entries.
#include "platform/key_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <random>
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
      {"CSI parameter after an intermediate", "\x1b[ 1", {kUnknown, {49, 2}}},
      {"endless CSI given up at 32 bytes", "\x1b[" + std::string(30, '1'), {kUnknown}},
      {"what follows the give-up is typed", "\x1b[" + std::string(32, '1'), {kUnknown, {49, 2}, {49, 2}}},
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
      // motion and modified clicks give nothing at all.
      {"left press", "\x1b[<0;12;5M", {Click(5, 12)}},
      {"the rest gives nothing", "\x1b[<0;12;5m\x1b[<64;1;1M\x1b[<2;3;3M\x1b[<32;4;4M\x1b[<4;5;5M\x1b[<0;1M", {}},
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
  // Streams rich in the bytes that start, continue and break sequences.
  const std::string interesting = "\x1b\x1b[O1;5~AP \r\x7f\xC3\xA9\xE2\x82\x80\xF0\xFF"s;
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> length(0, 100), percent(0, 99), anyByte(0, 255);
  std::uniform_int_distribution<size_t> pick(0, interesting.size() - 1);
  for (int run = 0; run < 4000; ++run) {
    KeyDecoder decoder(BuiltinKeySequences());
    const int bytes = length(random);
    size_t strokes = 0;
    for (int i = 0; i < bytes; ++i) {
      const uint8_t byte = percent(random) < 60 ? interesting[pick(random)] : anyByte(random);
      decoder.Feed(byte);
      if (percent(random) < 3) decoder.TimeOut();
      strokes += Drain(decoder).size();
    }
    decoder.TimeOut();
    strokes += Drain(decoder).size();
    SCOPED_TRACE(run);
    ASSERT_FALSE(decoder.Pending());
    ASSERT_LE(strokes, static_cast<size_t>(bytes));
    ASSERT_GE(strokes * 32, static_cast<size_t>(bytes));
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
