// What a terminal may still send after the program has turned the mouse
// off: reports of clicks it made before it took the change (the release of
// the click that ended the run), then the answer to the one question the
// program asks last, the device attributes. The answer comes after every
// report sent before the change, so once it is in, nothing the program
// asked for is left. The drain takes exactly those bytes and stops at the
// first that is none of them: what the user typed after the run is left to
// the shell.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quelt {

// The question: primary device attributes, which every terminal that
// reports clicks answers (ESC [ ? ... c).
inline constexpr const char* kDrainQuestion = "\x1b[c";
// How long the drain waits for the answer at most, for a terminal that
// never gives one.
inline constexpr int kDrainLimitMs = 500;

// Takes the bytes one at a time. Plain data, no allocation: the signal
// handlers use it too.
class ReplyDrain {
 public:
  enum class Step {
    kTaken,    // part of a report or of the answer
    kDone,     // the answer's last byte: nothing more to take
    kForeign,  // not such a byte: it and Held() are the user's
  };
  Step Feed(uint8_t byte);
  // After kForeign: the bytes of the item that byte cut short, that byte
  // last (the byte alone where it began no item).
  const uint8_t* Held() const { return held_; }
  size_t HeldCount() const { return count_; }

 private:
  enum class State { kBetween, kEscape, kBracket, kSgrReport, kOlderReport, kAnswer };
  Step Take(uint8_t byte);
  State state_ = State::kBetween;
  int olderLeft_ = 0;  // bytes of an older report still to come
  uint8_t held_[32] = {};
  size_t count_ = 0;
};

// Asks the question on `tty`, whose mouse reports have just been turned off
// (the off sequence written already), and takes the reports and the answer
// as they come, at most `limitMs` in all. Bytes of an item cut short by a
// foreign byte are given back to the terminal's input where the system
// allows it (TIOCSTI). Async-signal-safe.
void DrainReplies(int tty, int limitMs = kDrainLimitMs);

}  // namespace quelt
