// String capabilities read from an installed terminfo entry: the string as
// the entry has it, and "" for every kind of answer that is not a string.
#include "platform/terminal/terminfo_string.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// Last: term.h defines many lower-case macros.
#include <term.h>

namespace quelt {
namespace {

TEST(TerminfoStringTest, StringsAsTheEntryHasThemAndEmptyForAnythingElse) {
  struct Case {
    const char* entry;
    const char* name;
    std::string expected;
  };
  const Case cases[] = {
      {"xterm", "cup", "\x1b[%i%p1%d;%p2%dH"},  // a string capability
      {"vt100", "el", "\x1b[K$<3>"},             // padding kept
      {"vt100", "kmous", ""},                    // a string the entry lacks
      {"xterm", "colors", ""},                   // a number: tigetstr answers (char*)-1
      {"xterm", "km", ""},                       // a flag: the same
      {"xterm", "no-such-capability", ""},       // no capability of that name
  };
  const int fd = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  TERMINAL* const previous = cur_term;
  for (const Case& c : cases) {
    int status = 0;
    ASSERT_EQ(setupterm(c.entry, fd, &status), 0) << c.entry << " is not installed";
    EXPECT_EQ(TerminfoString(c.name), c.expected) << c.entry << " " << c.name;
    TERMINAL* const loaded = cur_term;
    set_curterm(previous);
    del_curterm(loaded);
  }
  ::close(fd);
}

}  // namespace
}  // namespace quelt
