// What a terminal may still send after the program has turned the mouse
// off: reports of clicks it made before it took the change (the release of
// the click that ended the run), then the answer to the one question the
// program asks last, the device attributes. The answer comes after every
// report sent before the change, so once it is in, nothing the program
// asked for is left. The drain takes exactly those bytes and reads nothing
// after the answer; a byte that is none of them (a key typed before the
// answer came) is the user's and is given back to the terminal's input:
// what the user typed after the run is left to the shell.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quelt {

// The question: primary device attributes, which every terminal that
// reports clicks answers (ESC [ ? ... c).
inline constexpr const char* kDrainQuestion = "\x1b[c";
// How long the drain waits for the answer at most, for a terminal that
// never gives one.
inline constexpr int kDrainLimitMs = 500;

// Takes the bytes one at a time and sorts them: reports and the answer are
// taken, every other byte is the user's (a key typed before the answer
// came), kept in order to be given back. Plain data, no allocation: the
// signal handlers use it too.
class ReplyDrain {
 public:
  // True once the answer is complete: nothing more to take.
  bool Feed(uint8_t byte);
  // True when the user's bytes fill the room for them: the drain stops.
  bool Full() const { return userCount_ == sizeof user_; }
  // The user's bytes so far, and then those of an item not yet complete
  // (at the end of the wait they were not a report either).
  size_t Leftover(uint8_t* bytes, size_t room) const;

 private:
  enum class State { kBetween, kEscape, kBracket, kSgrReport, kOlderReport, kAnswer };
  enum class Step { kTaken, kDone, kForeign };
  Step Take(uint8_t byte);
  void KeepForUser(const uint8_t* bytes, size_t count);
  State state_ = State::kBetween;
  int olderLeft_ = 0;  // bytes of an older report still to come
  uint8_t held_[64] = {};  // the item begun (xterm's answer is 37 bytes)
  size_t count_ = 0;
  uint8_t user_[256] = {};
  size_t userCount_ = 0;
};

// Asks the question on `tty`, whose mouse reports have just been turned off
// (the off sequence written already), and takes the reports and the answer
// as they come, at most `limitMs` in all. `begun`: bytes of the terminal
// read already but not yet taken as a whole sequence (the key input's
// unfinished one, such as the first bytes of a click's release), taken
// first, so that the rest of that report is known as the rest of it. The
// user's bytes read meanwhile
// are given back to the terminal's input, before what came after them,
// where the system allows it (TIOCSTI); elsewhere they are lost.
// Async-signal-safe.
void DrainReplies(int tty, int limitMs = kDrainLimitMs, std::string_view begun = {});

}  // namespace quelt
