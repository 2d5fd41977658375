// The key decoder: byte sequences to PC key strokes, with the built-in table,
// small hand-made tables, random streams, and the tables of real terminals
// built from their terminfo entries.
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

constexpr KeyStroke kEsc{27, 1};
constexpr KeyStroke kEnter{13, 28};
constexpr KeyStroke kBackspace{8, 14};
constexpr KeyStroke kTab{9, 15};
constexpr KeyStroke kCtrlC{3, 46};
constexpr KeyStroke kUnknown{0, 0};
constexpr KeyStroke kF1{0, 59}, kF2{0, 60}, kF3{0, 61}, kF4{0, 62}, kF5{0, 63};
constexpr KeyStroke kF6{0, 64}, kF7{0, 65}, kF8{0, 66}, kF9{0, 67}, kF10{0, 68};
constexpr KeyStroke kF11{0, 133}, kF12{0, 134};
constexpr KeyStroke kUp{0, 72}, kDown{0, 80}, kLeft{0, 75}, kRight{0, 77};
constexpr KeyStroke kHome{0, 71}, kEnd{0, 79}, kPageUp{0, 73}, kPageDown{0, 81};
constexpr KeyStroke kInsert{0, 82}, kDelete{0, 83};

// The terminfo key capabilities the back end reads, and the strokes they give.
struct CapabilityKey {
  const char* capability;
  KeyStroke stroke;
};
const std::vector<CapabilityKey> kCapabilityKeys = {
    {"kf1", kF1},       {"kf2", kF2},      {"kf3", kF3},     {"kf4", kF4},       {"kf5", kF5},
    {"kf6", kF6},       {"kf7", kF7},      {"kf8", kF8},     {"kf9", kF9},       {"kf10", kF10},
    {"kf11", kF11},     {"kf12", kF12},    {"kcuu1", kUp},   {"kcud1", kDown},   {"kcub1", kLeft},
    {"kcuf1", kRight},  {"khome", kHome},  {"kend", kEnd},   {"kpp", kPageUp},   {"knp", kPageDown},
    {"kich1", kInsert}, {"kdch1", kDelete}, {"kent", kEnter}, {"kbs", kBackspace},
};

std::string Show(const std::vector<KeyStroke>& strokes) {
  std::string text;
  for (const KeyStroke& s : strokes) text += "(" + std::to_string(s.character) + "," + std::to_string(s.scan) + ")";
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
      {"Esc before a control byte", "\x1b\r", {kEsc, kEnter}},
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
  // Esc typed, the delay runs out, then 1: Esc and the digit, not F1.
  KeyDecoder decoder(BuiltinKeySequences());
  decoder.Feed(0x1B);
  decoder.TimeOut();
  decoder.Feed('1');
  EXPECT_EQ(Show(Drain(decoder)), Show({kEsc, {49, 2}}));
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

TEST(KeyTerminfoTest, CapabilitiesMapToTheirKeys) {
  // Each capability gets a sequence of its own; kich1 is missing from the entry.
  const auto lookup = [](const char* name) { return name == "kich1"s ? ""s : "<"s + name + ">"; };
  std::map<std::string, KeyStroke> table;
  for (const KeySequence& sequence : TerminfoKeySequences(lookup)) {
    EXPECT_TRUE(table.emplace(sequence.bytes, sequence.stroke).second) << sequence.bytes;
  }
  for (const CapabilityKey& row : kCapabilityKeys) {
    SCOPED_TRACE(row.capability);
    const auto found = table.find("<"s + row.capability + ">");
    if (row.capability == "kich1"s) {
      EXPECT_EQ(found, table.end());
      continue;
    }
    ASSERT_NE(found, table.end());
    EXPECT_EQ(Show({found->second}), Show({row.stroke}));
  }
  EXPECT_EQ(table.size(), kCapabilityKeys.size() - 1);
}

std::string TerminfoString(const char* capability) {
  const char* value = tigetstr(const_cast<char*>(capability));
  if (value == nullptr || reinterpret_cast<intptr_t>(value) == -1) return "";
  return value;
}

// The key table of a real terminal, from its installed terminfo entry.
class KeyTerminalTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    fd_ = open("/dev/null", O_WRONLY);
    ASSERT_GE(fd_, 0);
    previous_ = cur_term;
    int status = 0;
    constexpr int kCursesOk = 0;
    if (setupterm(GetParam(), fd_, &status) != kCursesOk) GTEST_SKIP() << GetParam() << " is not installed";
    own_ = cur_term;
    decoder_.emplace(KeyTableForCurrentTerminal());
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
  std::optional<KeyDecoder> decoder_;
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
      {"End VT", "\x1b[4~", {kEnd}},        {"Insert", "\x1b[2~", {kInsert}},  {"Delete", "\x1b[3~", {kDelete}},
      {"PgUp", "\x1b[5~", {kPageUp}},       {"PgDn", "\x1b[6~", {kPageDown}},  {"Enter", "\r", {kEnter}},
      {"keypad Enter", "\x1bOM", {kEnter}}, {"DEL", "\x7f", {kBackspace}},     {"^H", "\b", {kBackspace}},
      {"Esc", "\x1b", {kEsc}, true},        {"Tab", "\t", {kTab}},             {"Ctrl-C", "\x03", {kCtrlC}},
      {"Alt+1", "\x1b" "1", {kF1}},         {"Alt+5", "\x1b" "5", {kF5}},      {"Alt+0", "\x1b" "0", {kF10}},
      {"Alt+x", "\x1bx", {{0, 45}}},        {"unknown", "\x1b[1;2A", {kUnknown}},
  };
  for (const Case& c : cases) {
    KeyDecoder decoder(KeyTableForCurrentTerminal());
    ExpectDecodes(decoder, c);
  }
}

TEST_P(KeyTerminalTest, OwnKeyStringsDecode) {
  EXPECT_NE(TerminfoString("kf1"), "") << "every terminal tested here names F1";
  for (const CapabilityKey& row : kCapabilityKeys) {
    const std::string bytes = TerminfoString(row.capability);
    if (bytes.empty()) continue;
    ExpectDecodes(*decoder_, {row.capability, bytes, {row.stroke}});
  }
}

INSTANTIATE_TEST_SUITE_P(KeyTerminals, KeyTerminalTest,
                         ::testing::Values("xterm", "xterm-256color", "screen", "tmux-256color", "linux", "vt100"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace quelt
