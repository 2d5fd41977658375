// The bytes that give the terminal back from a signal handler or a window
// larger than curses holds.
#include "platform/terminal/give_back.h"

#include <gtest/gtest.h>

#include <string>

namespace quelt {
namespace {

// The capabilities of three kinds of entry, as terminfo has them.
GiveBackCapabilities Xterm() {
  return {"\x1b(B\x1b[m", "\x1b[39;49m", "\x1b[%i%p1%d;%p2%dr", "\x1b[%i%p1%d;%p2%dH", "\x1b[K",
          "\x1b[?12l\x1b[?25h", "\x1b[?1l\x1b>", "\x1b[?1049l\x1b[23;0;0t"};
}
// Padding everywhere, no colours, no normal screen of its own.
GiveBackCapabilities Vt100() {
  return {"\x1b[m\x0f$<2>", "",   "\x1b[%i%p1%d;%p2%dr", "\x1b[%i%p1%d;%p2%dH$<5>",
          "\x1b[K$<3>",     "",   "\x1b[?1l\x1b>",       ""};
}
// Neither a scroll region nor a line erase.
GiveBackCapabilities Bare() { return {"", "", "", "\x1b=%p1%' '%+%c%p2%' '%+%c", "", "", "", ""}; }

TEST(GiveBackTest, EndingAsCursesHasItForTheWindowHeight) {
  struct Case {
    const char* name;
    GiveBackCapabilities caps;
    int rows;
    bool mouse;
    std::string bytes;
  };
  const Case cases[] = {
      {"xterm 30 rows", Xterm(), 30, false,
       "\x1b(B\x1b[m\x1b[39;49m\x1b[1;30r\x1b[30;1H\x1b[K\x1b[?12l\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t"},
      {"xterm 24 rows, mouse", Xterm(), 24, true,
       "\x1b[?1006l\x1b[?1000l\x1b(B\x1b[m\x1b[39;49m\x1b[1;24r\x1b[24;1H\x1b[K\x1b[?12l\x1b[?25h\x1b[?1l\x1b>"
       "\x1b[?1049l\x1b[23;0;0t"},
      {"xterm 65535 rows", Xterm(), 65535, false,
       "\x1b(B\x1b[m\x1b[39;49m\x1b[1;65535r\x1b[65535;1H\x1b[K\x1b[?12l\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t"},
      {"vt100: padding out, no normal screen", Vt100(), 40, false,
       "\x1b[m\x0f\x1b[1;40r\x1b[40;1H\x1b[K\x1b[?1l\x1b>"},
      {"bare entry", Bare(), 25, false, "\x1b=8 "},
      {"no rows known: nothing placed", Xterm(), 0, false,
       "\x1b(B\x1b[m\x1b[39;49m\x1b[?12l\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l\x1b[23;0;0t"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GiveBackBytes(c.caps, c.rows, c.mouse), c.bytes) << c.name;
  }
}

TEST(GiveBackTest, WithoutPadding) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x1b[K$<3>", "\x1b[K"}, {"$<2*/>\x1b[H$<5>x", "\x1b[Hx"}, {"a$<unclosed", "a$<unclosed"}, {"$", "$"}, {"", ""},
  };
  for (const auto& [with, without] : cases) EXPECT_EQ(WithoutPadding(with), without) << with;
}

}  // namespace
}  // namespace quelt
