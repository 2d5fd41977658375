// The drain after the mouse is turned off, on a real pseudo-terminal: what
// the terminal sent (reports, the answer, keys typed after them) is put in
// its input first; the drain must ask its question, take the reports and
// the answer and nothing else, and leave the rest in the input in order.
#include "platform/terminal/reply_drain.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

namespace quelt {
namespace {

// A pseudo-terminal in raw mode: the test writes to the master what the
// terminal sends, the drain reads the slave as the program does.
struct Pty {
  int master = -1;
  int slave = -1;
  Pty() {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
    slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    termios modes{};
    ::tcgetattr(slave, &modes);
    ::cfmakeraw(&modes);
    ::tcsetattr(slave, TCSANOW, &modes);
  }
  ~Pty() {
    for (int fd : {master, slave}) {
      if (fd >= 0) ::close(fd);
    }
  }
  // Everything waiting on `fd` now (waiting a moment for bytes on their way).
  static std::string Waiting(int fd) {
    std::string text;
    pollfd ready{fd, POLLIN, 0};
    while (::poll(&ready, 1, 50) > 0 && (ready.revents & POLLIN) != 0) {
      char bytes[256];
      const ssize_t count = ::read(fd, bytes, sizeof bytes);
      if (count <= 0) break;
      text.append(bytes, static_cast<size_t>(count));
    }
    return text;
  }
};

// Whether bytes read can be put back into this input (TIOCSTI: root, or
// the caller's own terminal, where the system still allows it at all).
bool CanPushBack() {
  Pty pty;
  char byte = 'x';
  return ::ioctl(pty.slave, TIOCSTI, &byte) == 0;
}

TEST(ReplyDrainTest, TakesReportsAndTheAnswerAndLeavesTheRest) {
  const bool pushBack = CanPushBack();
  struct Case {
    const char* name;
    std::string sent;
    std::string left;          // with the user's bytes put back
    std::string leftUnpushed;  // where they cannot be
  };
  const Case cases[] = {
      {"a click's release, VTE's answer", "\x1b[<0;28;14m\x1b[?65;1;9c", "", ""},
      {"release, kitty's answer, then keys typed", "\x1b[<0;28;14m\x1b[?62;c" "true\r", "true\r", "true\r"},
      {"older form: press and release, screen's answer, keys",
       "\x1b[M #.\x1b[M##.\x1b[?1;2c" "ls", "ls", "ls"},
      {"several reports and xterm's answer", "\x1b[<0;5;5M\x1b[<0;5;5m\x1b[<64;5;5M\x1b[?64;1;2;6;9;15;18;21;22c",
       "", ""},
      {"only the answer, then a key", "\x1b[?1;2cx", "x", "x"},
      // Keys typed before the answer came are the user's: given back, in
      // order, before those after it.
      {"a key before the answer", "q\x1b[?1;2c", "q", ""},
      {"keys before and after the answer", "\x1b[<0;28;14mtr\x1b[?1;2cue\r", "true\r", "ue\r"},
      {"Esc and a letter (Alt+x), no answer", "\x1bx", "\x1bx", ""},
      {"a function key before the answer", "\x1bOP\x1b[?62;c", "\x1bOP", ""},
      {"an arrow key before the answer", "\x1b[A\x1b[?1;2c", "\x1b[A", ""},
      {"a lone Esc before the answer", "\x1b\x1b[?1;2cx", "\x1bx", "x"},
      {"a report cut short by a key", "\x1b[<0;28xy\x1b[?1;2c", "\x1b[<0;28xy", ""},
      {"xterm's long answer", "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cls", "ls", "ls"},
      {"an answer longer than any", "\x1b[?" + std::string(80, '1') + "c",
       "\x1b[?" + std::string(80, '1') + "c", ""},
      // A terminal set to 8-bit controls: 9Bh for ESC [.
      {"8-bit release and answer, then keys", "\x9b<0;28;14m\x9b?1;2cls", "ls", "ls"},
      {"8-bit answer after a key", "q\x9b?62;22c", "q", ""},
      {"a secondary answer before the primary", "\x1b[>83;40903;0c\x1b[?1;2cls", "ls", "ls"},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    ASSERT_EQ(::write(pty.master, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    DrainReplies(pty.slave, DrainPlan{true, 1, 300});
    EXPECT_EQ(Pty::Waiting(pty.master), "\x1b[c") << c.name << ": the question asked";
    EXPECT_EQ(Pty::Waiting(pty.slave), pushBack ? c.left : c.leftUnpushed) << c.name;
  }
}

TEST(ReplyDrainTest, BytesReadAlreadyAreTakenAsTheStartOfWhatComes) {
  // The key input read the first bytes of a report (or of a key) with the
  // click that ended the run; the rest is still in the terminal's input.
  const bool pushBack = CanPushBack();
  struct Case {
    const char* name;
    std::string begun;  // read already, handed to the drain
    std::string sent;   // still to come
    std::string left;
    std::string leftUnpushed;
  };
  const Case cases[] = {
      {"a release cut after its column's first digit", "\x1b[<0;2", "8;14m\x1b[?65;1;9c", "", ""},
      {"a release without its last byte, then keys", "\x1b[<0;28;14", "m\x1b[?62;ctrue\r", "true\r", "true\r"},
      {"Esc and bracket only", "\x1b[", "<0;28;14m\x1b[?1;2c", "", ""},
      {"older form, its first cell byte read", "\x1b[M#", "#.\x1b[?1;2c", "", ""},
      // Bytes that turn out to be the user's are given back first.
      {"a function key's first bytes", "\x1bO", "P\x1b[?1;2cls", "\x1bOPls", "ls"},
      {"a lone Esc", "\x1b", "\x1b[?1;2c", "\x1b", ""},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    ASSERT_EQ(::write(pty.master, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    DrainReplies(pty.slave, DrainPlan{true, 1, 300}, c.begun);
    EXPECT_EQ(Pty::Waiting(pty.master), "\x1b[c") << c.name << ": the question asked";
    EXPECT_EQ(Pty::Waiting(pty.slave), pushBack ? c.left : c.leftUnpushed) << c.name;
  }
}

TEST(ReplyDrainTest, PastesOfAnyLengthAroundTheAnswerKeepTheirOrder) {
  // Keys pasted before the answer came (the terminal far away) and after
  // it: every byte back in the input in the order typed, and no answer.
  if (!CanPushBack()) GTEST_SKIP() << "TIOCSTI is refused here";
  for (const size_t before : {100, 300, 700, 1500}) {
    for (const size_t after : {0, 300, 1500}) {
      std::string paste;
      for (size_t i = 0; paste.size() < before + after; ++i) paste += "line " + std::to_string(i) + "\r";
      paste.resize(before + after);
      Pty pty;
      ASSERT_GE(pty.slave, 0);
      const std::string sent = "\x1b[<0;28;14m" + paste.substr(0, before) + "\x1b[?1;2c" + paste.substr(before);
      ASSERT_EQ(::write(pty.master, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
      DrainReplies(pty.slave, DrainPlan{true, 1, 300});
      EXPECT_EQ(Pty::Waiting(pty.slave), paste) << before << " bytes before the answer, " << after << " after";
    }
  }
}

TEST(ReplyDrainTest, TheStartsAnswersAreAwaitedWithoutAQuestion) {
  // The run ends before the start's answers came: both are taken, and no
  // question is asked; a question on top of them awaits two primary answers.
  struct Case {
    const char* name;
    DrainPlan plan;
    std::string sent;
    std::string asked;
    std::string left;
  };
  const Case cases[] = {
      {"the start's two answers", {false, 1, 300}, "\x1b[>83;40903;0c\x1b[?1;2cls", "", "ls"},
      {"start's and the way out's", {true, 2, 300}, "\x1b[?1;2c\x1b[<0;1;1m\x1b[?1;2cls", "\x1b[c", "ls"},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    ASSERT_EQ(::write(pty.master, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    DrainReplies(pty.slave, c.plan);
    EXPECT_EQ(Pty::Waiting(pty.master), c.asked) << c.name;
    EXPECT_EQ(Pty::Waiting(pty.slave), c.left) << c.name;
  }
}

TEST(ReplyDrainTest, PastTheWaitOnlyAnswersAlreadyInAreTaken) {
  // The start's answers are in the input (a signal ended the run before
  // they were read): taken at once. Keys first: nothing is read but the
  // first byte, which goes back in its place.
  struct Case {
    const char* name;
    std::string sent;
    std::string left;
  };
  const Case cases[] = {
      {"the answers, then keys", "\x1b[>84;0;0c\x1b[?1;2cls", "ls"},
      {"keys before anything", "ls\x1b[?1;2c", "ls\x1b[?1;2c"},
      {"an Alt key", "\x1bxy", "\x1bxy"},
  };
  for (const Case& c : cases) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    ASSERT_EQ(::write(pty.master, c.sent.data(), c.sent.size()), static_cast<ssize_t>(c.sent.size()));
    const auto start = std::chrono::steady_clock::now();
    DrainReplies(pty.slave, DrainPlan{false, 1, 0});
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(20)) << c.name;
    if (CanPushBack()) {
      EXPECT_EQ(Pty::Waiting(pty.slave), c.left) << c.name;
    }
  }
}

TEST(ReplyDrainTest, NothingIsAwaitedUnlessSomethingCanStillCome) {
  struct Case {
    const char* name;
    Outstanding outstanding;
    DrainPlan plan;
  };
  const Case cases[] = {
      {"the mouse on, no click under way", {true, false, false, 900, 2}, {false, 0, 0}},
      {"a click under way, 2 ms round trip", {true, true, false, 900, 2}, {true, 1, 58}},
      {"a click under way, 40 ms round trip", {true, true, false, 900, 40}, {true, 1, 210}},
      {"a click under way, 300 ms round trip", {true, true, false, 900, 300}, {true, 1, kDrainLimitMs}},
      {"never answered, the run long over", {false, false, true, 2500, -1}, {false, 0, 0}},
      {"never answered, 900 ms after the questions", {false, false, true, 900, -1}, {false, 1, 0}},
      {"never answered, 30 ms after the questions", {false, false, true, 30, -1}, {false, 1, 45}},
      {"answered, no mouse (GNU screen)", {false, true, false, 900, 1}, {false, 0, 0}},
  };
  for (const Case& c : cases) {
    const DrainPlan plan = PlanDrain(c.outstanding);
    EXPECT_EQ(plan.ask, c.plan.ask) << c.name;
    EXPECT_EQ(plan.answers, c.plan.answers) << c.name;
    EXPECT_EQ(plan.limitMs, c.plan.limitMs) << c.name;
  }
}

TEST(ReplyDrainTest, NoAnswerEndsAtTheLimitAndTakesNothingLater) {
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  const auto start = std::chrono::steady_clock::now();
  DrainReplies(pty.slave, DrainPlan{true, 1, 100});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(100));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
  // An answer after the limit stays in the input, for no one reads it.
  const std::string late = "\x1b[?1;2c";
  ASSERT_EQ(::write(pty.master, late.data(), late.size()), static_cast<ssize_t>(late.size()));
  EXPECT_EQ(Pty::Waiting(pty.slave), late);
}

TEST(ReplyDrainTest, BytesTheTerminalSendsMeanwhileAreAwaited) {
  // The release comes in two writes, as a slow terminal sends it, and the
  // answer after; the drain waits for each.
  Pty pty;
  ASSERT_GE(pty.slave, 0);
  ASSERT_EQ(::write(pty.master, "\x1b[<0;2", 6), 6);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::usleep(30000);
    if (::write(pty.master, "8;14m", 5) != 5) ::_exit(1);
    ::usleep(30000);
    if (::write(pty.master, "\x1b[?65;1;9cls", 12) != 12) ::_exit(1);
    ::_exit(0);
  }
  DrainReplies(pty.slave, DrainPlan{true, 1, 1000});
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(Pty::Waiting(pty.slave), "ls");
}

}  // namespace
}  // namespace quelt
