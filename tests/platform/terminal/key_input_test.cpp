// The key input, reading a pipe in the terminal's place: bytes become
// strokes in the order typed, clicks on the terminal's cells, Ctrl-L kept
// apart, the terminal's answers apart from the strokes, a lone Esc waits
// out the escape delay, the wake pipe ends a wait, and a second tone waits
// for the first.
#include "platform/terminal/key_input.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>


namespace quelt {
namespace {

class KeyInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::pipe(terminal_), 0);
    ::setenv("ESCDELAY", "5", 1);
    std::string error;
    input_ = KeyInput::Open(terminal_[0], BuiltinKeySequences(), false, [this] { ++beeps_; }, error);
    ::unsetenv("ESCDELAY");
    ASSERT_NE(input_, nullptr) << error;
  }
  void TearDown() override {
    input_.reset();
    ::close(terminal_[0]);
    ::close(terminal_[1]);
  }

  void Send(std::string_view bytes) {
    ASSERT_EQ(::write(terminal_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Waits and collects until every byte sent is read: each wait reads no
  // further than one stroke.
  void WaitAndCollect() {
    do {
      WaitAndCollectOnce();
    } while (Unread() > 0);
  }
  void WaitAndCollectOnce() {
    input_->Wait();
    for (const KeyStroke stroke : input_->TakeStrokes()) taken_.push_back(stroke);
  }
  std::optional<KeyStroke> Take() {
    if (taken_.empty()) return std::nullopt;
    const KeyStroke stroke = taken_.front();
    taken_.erase(taken_.begin());
    return stroke;
  }
  int Unread() {
    int waiting = 0;
    EXPECT_EQ(::ioctl(terminal_[0], FIONREAD, &waiting), 0);
    return waiting;
  }
  std::string ReadUnread() {
    std::string bytes(static_cast<size_t>(Unread()), '\0');
    if (!bytes.empty()) {
      EXPECT_EQ(::read(terminal_[0], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    return bytes;
  }
  std::vector<KeyStroke> Queued() {
    std::vector<KeyStroke> strokes;
    while (const std::optional<KeyStroke> stroke = Take()) strokes.push_back(*stroke);
    return strokes;
  }

  int terminal_[2] = {-1, -1};
  std::atomic<int> beeps_ = 0;
  std::vector<KeyStroke> taken_;
  std::unique_ptr<KeyInput> input_;
};

TEST_F(KeyInputTest, GivesStrokesInOrderWithClicksAndCtrlLApart) {
  // "a", F1, Ctrl-L, a first-button click at column 10 row 5 (SGR), "b".
  Send("a\x1bOP\x0c\x1b[<0;10;5Mb");
  WaitAndCollect();
  const std::vector<KeyStroke> expected = {KeyStroke{'a', 0x1E}, keys::F(1), keys::Click(5, 10), KeyStroke{'b', 0x30}};
  EXPECT_EQ(Queued(), expected);
  EXPECT_TRUE(input_->TakeRedraw());
  EXPECT_FALSE(input_->TakeRedraw());
}

TEST_F(KeyInputTest, LoneEscapeBecomesEscOnceTheDelayRunsOut) {
  Send("\x1b");
  WaitAndCollect();  // the byte read: a sequence may follow
  EXPECT_EQ(Take(), std::nullopt);
  WaitAndCollect();  // the escape delay ran out
  EXPECT_EQ(Queued(), std::vector<KeyStroke>{keys::Esc});
}

TEST_F(KeyInputTest, AnswersAreNoStrokes) {
  // The answers to the start's questions come before a key, 7-bit and
  // 8-bit, or split where a slow link cut them, the escape delay between
  // the parts: none is a stroke, and the key after them is the first.
  struct Case {
    const char* name;
    std::vector<std::string> parts;
    std::vector<TerminalAnswer> answers;
  };
  const Case cases[] = {
      {"GNU screen's two answers", {"\x1b[>83;40903;0c\x1b[?1;2cy"}, {{true, 83, 'c'}, {false, 1, 'c'}}},
      {"8-bit answers", {"\x9b>0;136;0c\x9b?6cy"}, {{true, 0, 'c'}, {false, 6, 'c'}}},
      {"an answer cut by a pause", {"\x1b[?6", "2;22cy"}, {{false, 62, 'c'}}},
      {"cut after its start", {"\x1b[>", "41;390;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28cy"}, {{true, 41, 'c'}, {false, 64, 'c'}}},
  };
  for (const Case& c : cases) {
    for (const std::string& part : c.parts) {
      Send(part);
      WaitAndCollect();
      // An answer under way waits for its rest, escape delay or not.
      if (&part != &c.parts.back()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    EXPECT_EQ(Queued(), (std::vector<KeyStroke>{KeyStroke{'y', 0x15}})) << c.name;
    std::vector<TerminalAnswer> answers;
    while (const std::optional<TerminalAnswer> answer = input_->TakeAnswer()) answers.push_back(*answer);
    EXPECT_EQ(answers, c.answers) << c.name;
  }
}

TEST_F(KeyInputTest, AHeldButtonIsKnownUntilItsRelease) {
  Send("\x1b[<0;28;14M");
  WaitAndCollect();
  EXPECT_TRUE(input_->ButtonDown()) << "after the press";
  Send("\x1b[<0;28;14m");
  WaitAndCollect();
  EXPECT_FALSE(input_->ButtonDown()) << "after the release";
  Send("\x1b[<64;28;14M");
  WaitAndCollect();
  EXPECT_FALSE(input_->ButtonDown()) << "the wheel holds no button";
}

TEST_F(KeyInputTest, ReportBegunInTheSameReadIsHeldAsUnfinished) {
  // A quick click's press and release come in one read, but the terminal
  // has sent only the first bytes of the release yet: the press is the
  // stroke that may end the run, and those bytes are what the drain must
  // be handed to take the rest of the release.
  struct Case {
    const char* name;
    std::string read;
    std::string unfinished;
  };
  const Case cases[] = {
      {"press and the release's first bytes", "\x1b[<0;28;14M\x1b[<0;2", "\x1b[<0;2"},
      {"press and the release but its last byte", "\x1b[<0;28;14M\x1b[<0;28;14", "\x1b[<0;28;14"},
      {"press and the release's Esc alone", "\x1b[<0;28;14M\x1b", "\x1b"},
      {"press and the whole release", "\x1b[<0;28;14M\x1b[<0;28;14m", ""},
  };
  for (const Case& c : cases) {
    Send(c.read);
    WaitAndCollect();
    EXPECT_EQ(Take(), keys::Click(14, 28)) << c.name;
    EXPECT_EQ(input_->Unfinished(), c.unfinished) << c.name;
    if (c.unfinished.empty()) continue;
    // The rest, once it comes, makes no stroke of a key.
    Send(std::string("\x1b[<0;28;14m").substr(c.unfinished.size()));
    WaitAndCollect();
    EXPECT_EQ(input_->Unfinished(), "") << c.name;
    for (const KeyStroke& stroke : Queued()) EXPECT_EQ(stroke, KeyStroke{}) << c.name;
  }
}

TEST_F(KeyInputTest, BytesAfterAStrokeStayInTheTerminalsQueue) {
  // A stroke that ends the run may come in one read with what follows it:
  // a click's release, keys typed at once. Those bytes are not read here,
  // so the drain takes the release and the shell gets the keys.
  struct Case {
    const char* name;
    std::string sent;
    KeyStroke first;
    std::string left;
  };
  const Case cases[] = {
      {"a click, its release and keys typed", "\x1b[<0;28;14M\x1b[<0;28;14mtrue\r", keys::Click(14, 28),
       "\x1b[<0;28;14mtrue\r"},
      {"Esc as a sequence's end, then keys", "x\x1b[Ay", KeyStroke{'x', 0x2D}, "\x1b[Ay"},
      {"F1 and a key", "\x1bOPq", keys::F(1), "q"},
  };
  for (const Case& c : cases) {
    Send(c.sent);
    WaitAndCollectOnce();
    EXPECT_EQ(Take(), c.first) << c.name;
    EXPECT_EQ(Take(), std::nullopt) << c.name;
    EXPECT_EQ(ReadUnread(), c.left) << c.name;
  }
}

TEST_F(KeyInputTest, WakePipeEndsTheWaitWithoutStrokes) {
  ASSERT_EQ(::write(input_->WakeFd(), "w", 1), 1);
  WaitAndCollect();
  EXPECT_EQ(Take(), std::nullopt);
  // The wake-up was taken in: the next wait reads the terminal.
  Send("z");
  WaitAndCollect();
  EXPECT_EQ(Queued(), (std::vector<KeyStroke>{KeyStroke{'z', 0x2C}}));
}

TEST_F(KeyInputTest, SecondToneSoundsDuringTheWaitOnceTheFirstIsOver) {
  input_->Tone();
  input_->Tone();
  EXPECT_EQ(beeps_, 1);
  // Input comes once the second tone has sounded (at most 2 s later, so
  // that a wait that does not sound it ends the test, failing it): the
  // wait sounds it by itself, before any input.
  std::thread typist([this] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (beeps_ < 2 && std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Send("q");
  });
  WaitAndCollect();
  typist.join();
  EXPECT_EQ(beeps_, 2);
  EXPECT_EQ(Queued(), (std::vector<KeyStroke>{KeyStroke{'q', 0x10}}));
}

}  // namespace
}  // namespace quelt
