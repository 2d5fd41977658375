// Outside bytes on their way to the terminal: what passes and what is
// escaped, under the C locale and under a UTF-8 locale.
#include "console/printable_text.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace quelt {
namespace {

// One row of the table: a label for a failure's message, the raw bytes, and the text expected
// under each of the two locales. The bytes are a std::string so that a row can hold a NUL; that
// row gives its length, 4, because a plain literal would end at the NUL.
struct Case {
  const char* what;
  std::string bytes;
  std::string underC;
  std::string underUtf8;
};

// Some literals are split, as in "\x9b" "31m", because a hex escape takes in each hex digit after
// it: unsplit, the 3 and the 1 would be read as part of the escape. The two expected columns
// differ only where valid UTF-8 makes a printable character.
const Case kCases[] = {
    {"printable ASCII", "KORVANE.INI, line 2: &A 1,2,3 ~", "KORVANE.INI, line 2: &A 1,2,3 ~",
     "KORVANE.INI, line 2: &A 1,2,3 ~"},
    {"the backslash, so that an escape in the text is never mistaken", "a\\x1Bb", "a\\x5Cx1Bb", "a\\x5Cx1Bb"},
    {"OSC 2, a title set by ESC ] 2 ; ... BEL", "\x1b]2;pwned\x07", "\\x1B]2;pwned\\x07", "\\x1B]2;pwned\\x07"},
    {"CSI and the line controls", "\x1b[31m\r\n\t\b", "\\x1B[31m\\x0D\\x0A\\x09\\x08", "\\x1B[31m\\x0D\\x0A\\x09\\x08"},
    {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F", "a\\x00b\\x7F"},
    {"a C1 CSI as one byte", "\x9b" "31m", "\\x9B31m", "\\x9B31m"},
    {"a C1 CSI in UTF-8", "\xc2\x9b" "31m", "\\xC2\\x9B31m", "\\xC2\\x9B31m"},
    {"valid UTF-8 text", "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80", "caf\\xC3\\xA9 \\xE2\\x82\\xAC \\xF0\\x9F\\x98\\x80",
     "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80"},
    {"invalid UTF-8: a lone continuation, an overlong slash, a surrogate", "\x80/\xc0\xaf/\xed\xa0\x80",
     "\\x80/\\xC0\\xAF/\\xED\\xA0\\x80", "\\x80/\\xC0\\xAF/\\xED\\xA0\\x80"},
    {"a character cut short at the end", "ok\xe2\x82", "ok\\xE2\\x82", "ok\\xE2\\x82"},
    {"a lead byte before ASCII", "\xe2" "A", "\\xE2A", "\\xE2A"},
    {"a line separator, which is no printable character", "\xe2\x80\xa8", "\\xE2\\x80\\xA8", "\\xE2\\x80\\xA8"},
    {"format characters: a zero-width space, a right-to-left override, an isolate",
     "a\xe2\x80\x8b\xe2\x80\xae\xe2\x81\xa6" "b", "a\\xE2\\x80\\x8B\\xE2\\x80\\xAE\\xE2\\x81\\xA6b",
     "a\\xE2\\x80\\x8B\\xE2\\x80\\xAE\\xE2\\x81\\xA6b"},
    {"format characters: U+FEFF, U+061C, a tag, the soft hyphen", "\xef\xbb\xbf\xd8\x9c\xf3\xa0\x81\x81\xc2\xad",
     "\\xEF\\xBB\\xBF\\xD8\\x9C\\xF3\\xA0\\x81\\x81\\xC2\\xAD", "\\xEF\\xBB\\xBF\\xD8\\x9C\\xF3\\xA0\\x81\\x81\\xC2\\xAD"},
    {"the format characters' neighbours stay: a hyphen, Arabic letters", "\xe2\x80\x90\xd8\xa8", "\\xE2\\x80\\x90\\xD8\\xA8",
     "\xe2\x80\x90\xd8\xa8"},
};

// Sets the character type locale for one scope.
class CharacterLocale {
 public:
  // The name is copied into a string at once, since a later setlocale may overwrite the text its
  // pointer leads to.
  explicit CharacterLocale(const char* name) : saved_(std::setlocale(LC_CTYPE, nullptr)) {
    // A locale the machine lacks gives null and leaves the current one in force, so a caller whose
    // result depends on the locale has to ask active().
    active_ = std::setlocale(LC_CTYPE, name) != nullptr;
  }
  // Scopes that overlap unwind in reverse order, each putting back the locale it found.
  ~CharacterLocale() { std::setlocale(LC_CTYPE, saved_.c_str()); }
  bool active() const { return active_; }

 private:
  std::string saved_;
  bool active_ = false;
};

TEST(PrintableText, UnderTheCLocaleOnlyPrintableAsciiPasses) {
  const CharacterLocale locale("C");
  for (const Case& c : kCases) EXPECT_EQ(PrintableText(c.bytes), c.underC) << c.what;
}

TEST(PrintableText, UnderAUtf8LocalePrintableCharactersPass) {
  const CharacterLocale locale("C.UTF-8");
  // Without the locale the characters beyond ASCII would be escaped and the second column could
  // not match, so the test is skipped, not failed.
  if (!locale.active()) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  for (const Case& c : kCases) EXPECT_EQ(PrintableText(c.bytes), c.underUtf8) << c.what;
}

// The shown text read back: each \xNN one byte, every other character itself.
std::string ReadBack(const std::string& shown) {
  std::string bytes;
  for (size_t at = 0; at < shown.size(); ++at) {
    if (shown[at] == '\\') {
      // The two digits stand after the backslash and the x: for \x1B at 0, substr(2, 2) is "1B",
      // the byte 27. This relies on each backslash opening an escape, which holds because a
      // backslash in the input is itself shown as \x5C.
      bytes += static_cast<char>(std::stoi(shown.substr(at + 2, 2), nullptr, 16));
      // Three here and one from the loop step over the four characters of the escape.
      at += 3;
    } else {
      bytes += shown[at];
    }
  }
  return bytes;
}

TEST(PrintableText, EveryByteComesOutPrintableAndCanBeToldBack) {
  const CharacterLocale locale("C");
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  const std::string shown = PrintableText(all);
  // The byte goes through unsigned char for the message, so that 0x9b is reported as 155 and not
  // as a negative number where char is signed.
  for (const char ch : shown) EXPECT_TRUE(ch >= 0x20 && ch < 0x7f) << static_cast<int>(static_cast<unsigned char>(ch));
  EXPECT_EQ(ReadBack(shown), all);
  // No check of active() is needed: if the locale is missing, "C" stays in force, and the text
  // must read back to the same bytes either way.
  const CharacterLocale utf8("C.UTF-8");
  for (const Case& c : kCases) EXPECT_EQ(ReadBack(PrintableText(c.bytes)), c.bytes) << c.what;
}

}  // namespace
}  // namespace quelt
