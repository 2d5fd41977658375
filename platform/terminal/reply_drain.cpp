// What the way out waits for, and the drain of the reports and the answers:
// a byte at a time, so that no byte after the last answer is read.
#include "platform/terminal/reply_drain.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace quelt {

namespace {

constexpr uint8_t kEscByte = 0x1b;
constexpr uint8_t k8BitCsi = 0x9b;

bool Digit(uint8_t byte) { return byte >= '0' && byte <= '9'; }

bool PushBack(int tty, uint8_t byte) {
  char pushed = static_cast<char>(byte);
  return ::ioctl(tty, TIOCSTI, &pushed) == 0;
}

// Puts the user's bytes the drain read back into the terminal's input,
// before whatever came after them, where the system allows it. They are
// pushed (to the end of the input); then what was waiting before them is
// read from the front and pushed behind them, a part at a time, which turns
// the queue round to the order the bytes came in, however long it is. Where
// the first push is refused, only these bytes are lost.
void GiveBack(int tty, const uint8_t* held, size_t count) {
  if (count == 0) return;
  int waiting = 0;
  if (::ioctl(tty, FIONREAD, &waiting) != 0 || waiting < 0) waiting = 0;
  if (!PushBack(tty, held[0])) return;
  for (size_t i = 1; i < count; ++i) PushBack(tty, held[i]);
  uint8_t part[256];
  for (size_t left = static_cast<size_t>(waiting); left > 0;) {
    const ssize_t got = ::read(tty, part, left < sizeof part ? left : sizeof part);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) PushBack(tty, part[i]);
    left -= static_cast<size_t>(got);
  }
}

}  // namespace

long MonotonicMs() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1000L + now.tv_nsec / 1000000L;
}

DrainPlan PlanDrain(const Outstanding& outstanding) {
  DrainPlan plan;
  if (outstanding.answerOwed && outstanding.sinceQuestionMs < kStartAnswerLookMs) {
    plan.answers = 1;
    if (outstanding.sinceQuestionMs < kStartAnswerWaitMs) {
      plan.limitMs = static_cast<int>(kStartAnswerWaitMs - outstanding.sinceQuestionMs);
    }
  }
  if (outstanding.mouseOn && outstanding.reportUnderWay) {
    // The answer comes one round trip after the question; the margin is
    // for a terminal busy drawing meanwhile.
    const int roundTrip = outstanding.roundTripMs < 0 ? kDrainLimitMs : outstanding.roundTripMs;
    const int limit = roundTrip >= (kDrainLimitMs - 50) / 4 ? kDrainLimitMs : 50 + 4 * roundTrip;
    plan.ask = true;
    plan.answers += 1;
    if (limit > plan.limitMs) plan.limitMs = limit;
  }
  return plan;
}

bool ReplyDrain::Feed(uint8_t byte) {
  if (state_ == State::kBetween) count_ = 0;
  // An introducer that does not continue the item begun begins the next one.
  if (state_ != State::kBetween && (byte == kEscByte || byte == k8BitCsi)) {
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
// the answers ESC [ ? or ESC [ >, digits and semicolons, c; 9Bh for ESC [.
ReplyDrain::Step ReplyDrain::Take(uint8_t byte) {
  switch (state_) {
    case State::kBetween:
      if (byte == k8BitCsi) {
        state_ = State::kBracket;
        return Step::kTaken;
      }
      if (byte != kEscByte) return Step::kForeign;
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
      } else if (byte == '?' || byte == '>') {
        state_ = State::kAnswer;
        primary_ = byte == '?';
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
      if (byte == 'c') {
        state_ = State::kBetween;
        return primary_ ? Step::kDone : Step::kTaken;
      }
      if (!Digit(byte) && byte != ';') return Step::kForeign;
      return Step::kTaken;
  }
  return Step::kForeign;
}

void DrainReplies(int tty, const DrainPlan& plan, std::string_view begun) {
  if (plan.answers <= 0) return;
  if (plan.ask) {
    for (const char* byte = kDrainQuestion; *byte != '\0';) {
      const ssize_t written = ::write(tty, byte, 1);
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) return;  // no question, so no answer to wait for
      ++byte;
    }
  }
  ReplyDrain drain;
  int answers = 0;
  for (const char byte : begun) {
    if (drain.Feed(static_cast<uint8_t>(byte))) ++answers;
  }
  const long end = MonotonicMs() + plan.limitMs;
  while (answers < plan.answers && !drain.Full()) {
    // Past the time, only what is in the input already, and only while it
    // is answers and reports: a byte of the user's ends the look.
    const long left = end - MonotonicMs();
    const bool late = left <= 0;
    pollfd ready{tty, POLLIN, 0};
    const int count = ::poll(&ready, 1, late ? 0 : static_cast<int>(left));
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0 || (ready.revents & POLLIN) == 0) break;
    uint8_t byte = 0;
    const ssize_t got = ::read(tty, &byte, 1);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) break;
    const size_t usersBefore = drain.UserCount();
    if (drain.Feed(byte)) ++answers;
    if (late && drain.UserCount() != usersBefore) break;
  }
  uint8_t leftover[ReplyDrain::kUserRoom + 64];
  GiveBack(tty, leftover, drain.Leftover(leftover, sizeof leftover));
}

}  // namespace quelt
