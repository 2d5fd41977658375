// The drain of the reports and the answer after the mouse is turned off:
// a byte at a time, so that no byte after the answer is read.
#include "platform/terminal/reply_drain.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace quelt {

namespace {

bool Digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

long NowMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

bool PushBack(int tty, uint8_t byte) {
  char pushed = static_cast<char>(byte);
  return ::ioctl(tty, TIOCSTI, &pushed) == 0;
}

// Puts the user's bytes the drain read back into the terminal's input,
// before whatever came after them, where the system allows it: the first
// is pushed (to the end of the input), and once that works, what is
// waiting is read and pushed again behind the rest. Where it does not,
// only these bytes are lost.
void GiveBack(int tty, const uint8_t* held, size_t count) {
  if (count == 0) return;
  int waiting = 0;
  if (::ioctl(tty, FIONREAD, &waiting) != 0) waiting = 0;
  if (!PushBack(tty, held[0])) return;
  uint8_t after[256];
  const size_t want = static_cast<size_t>(waiting) < sizeof after ? static_cast<size_t>(waiting) : sizeof after;
  size_t got = 0;
  while (got < want) {
    const ssize_t read = ::read(tty, after + got, want - got);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) break;
    got += static_cast<size_t>(read);
  }
  for (size_t i = 1; i < count; ++i) PushBack(tty, held[i]);
  for (size_t i = 0; i < got; ++i) PushBack(tty, after[i]);
}

}  // namespace

bool ReplyDrain::Feed(uint8_t byte) {
  if (state_ == State::kBetween) count_ = 0;
  // An Esc that does not continue the item begun begins the next one.
  if (state_ != State::kBetween && byte == 0x1b) {
    KeepForUser(held_, count_);
    state_ = State::kBetween;
    count_ = 0;
  }
  held_[count_++] = byte;
  Step step = Take(byte);
  if (step == Step::kTaken && state_ != State::kBetween && count_ == sizeof held_) {
    step = Step::kForeign;  // longer than any report or answer
  }
  if (step == Step::kForeign) KeepForUser(held_, count_);
  if (step != Step::kTaken) {
    state_ = State::kBetween;
    count_ = 0;
  }
  return step == Step::kDone;
}

void ReplyDrain::KeepForUser(const uint8_t* bytes, size_t count) {
  for (size_t i = 0; i < count && userCount_ < sizeof user_; ++i) user_[userCount_++] = bytes[i];
}

size_t ReplyDrain::Leftover(uint8_t* bytes, size_t room) const {
  size_t length = 0;
  for (size_t i = 0; i < userCount_ && length < room; ++i) bytes[length++] = user_[i];
  if (state_ != State::kBetween) {
    for (size_t i = 0; i < count_ && length < room; ++i) bytes[length++] = held_[i];
  }
  return length;
}

// SGR reports ESC [ < b ; x ; y M or m, older ones ESC [ M and three bytes,
// the answer ESC [ ? digits and semicolons c.
ReplyDrain::Step ReplyDrain::Take(uint8_t byte) {
  switch (state_) {
    case State::kBetween:
      if (byte != 0x1b) return Step::kForeign;
      state_ = State::kEscape;
      return Step::kTaken;
    case State::kEscape:
      if (byte != '[') return Step::kForeign;
      state_ = State::kBracket;
      return Step::kTaken;
    case State::kBracket:
      if (byte == '<') {
        state_ = State::kSgrReport;
      } else if (byte == 'M') {
        state_ = State::kOlderReport;
        olderLeft_ = 3;
      } else if (byte == '?') {
        state_ = State::kAnswer;
      } else {
        return Step::kForeign;
      }
      return Step::kTaken;
    case State::kSgrReport:
      if (byte == 'M' || byte == 'm') {
        state_ = State::kBetween;
      } else if (!Digit(byte) && byte != ';') {
        return Step::kForeign;
      }
      return Step::kTaken;
    case State::kOlderReport:
      if (byte < 0x20) return Step::kForeign;  // each byte is 32 and more
      if (--olderLeft_ == 0) state_ = State::kBetween;
      return Step::kTaken;
    case State::kAnswer:
      if (byte == 'c') return Step::kDone;
      if (!Digit(byte) && byte != ';') return Step::kForeign;
      return Step::kTaken;
  }
  return Step::kForeign;
}

void DrainReplies(int tty, int limitMs, std::string_view begun) {
  for (const char* byte = kDrainQuestion; *byte != '\0';) {
    const ssize_t written = ::write(tty, byte, 1);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;  // no question, so no answer to wait for
    ++byte;
  }
  ReplyDrain drain;
  bool answered = false;
  for (const char byte : begun) {
    if (drain.Feed(static_cast<uint8_t>(byte))) answered = true;
  }
  const long end = NowMs() + limitMs;
  while (!answered && !drain.Full()) {
    const long left = end - NowMs();
    if (left <= 0) break;
    pollfd ready{tty, POLLIN, 0};
    const int count = ::poll(&ready, 1, static_cast<int>(left));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || (ready.revents & POLLIN) == 0) break;
    uint8_t byte = 0;
    const ssize_t got = ::read(tty, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    if (drain.Feed(byte)) break;
  }
  uint8_t leftover[300];
  GiveBack(tty, leftover, drain.Leftover(leftover, sizeof leftover));
}

}  // namespace quelt
