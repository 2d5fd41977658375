// What a terminal may still send when the program is done with it, and the
// drain that takes exactly that. Two things can still be on their way: the
// answers to the device attributes questions asked at start (where the run
// ends before they came), and, with the mouse in use, the reports of a
// click under way (its release, after a press that ended the run). For the
// reports the drain asks the primary question once more: its answer comes
// after every report sent before the mouse was turned off, so once it is
// in, nothing the program asked for is left. The drain takes exactly those
// bytes and reads nothing after the last answer; a byte that is none of
// them (a key typed before the answer came) is the user's and is given back
// to the terminal's input, in order, before what came after it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace quelt {

// The questions asked as the first output: the secondary device attributes
// (the terminal's identity) and the primary ones, which every terminal that
// reports clicks answers (ESC [ ? ... c), last, so that its answer comes
// after the other.
inline constexpr const char* kStartQuestions = "\x1b[>c\x1b[c";
// The question asked again on the way out while a click is under way.
inline constexpr const char* kDrainQuestion = "\x1b[c";
// How long the way out waits at most for the start's answers, counted from
// the questions: a terminal slower than that is taken for one that never
// answers, which then costs an ending no wait. Until kStartAnswerLookMs
// after the questions, an answer already in the input (the run ended by a
// signal before it was read) is still taken, without waiting.
inline constexpr int kStartAnswerWaitMs = 75;
inline constexpr int kStartAnswerLookMs = 2000;
// How long the way out waits at most for the answer to its own question:
// a margin over the round trip the start showed, never more than this.
inline constexpr int kDrainLimitMs = 500;
// The secondary answer's first parameter that names GNU screen.
inline constexpr int kGnuScreenIdentity = 83;

// CLOCK_MONOTONIC in milliseconds. Async-signal-safe.
long MonotonicMs();

// What may still come from the terminal when the program is done with it.
struct Outstanding {
  bool mouseOn = false;         // reports asked for (being turned off now)
  bool reportUnderWay = false;  // a button held, or the first bytes of a report read
  bool answerOwed = false;      // the start's primary answer has not come
  long sinceQuestionMs = 0;     // since the start's questions were asked
  int roundTripMs = -1;         // the start's questions to their answer; -1 unknown
};

// What the way out then waits for: ask the question again or not, how many
// primary answers to take, and for how long at most (0: only what is in the
// input already). No answers: nothing is read.
struct DrainPlan {
  bool ask = false;
  int answers = 0;
  int limitMs = 0;
};
DrainPlan PlanDrain(const Outstanding& outstanding);

// Takes the bytes one at a time and sorts them: reports and answers are
// taken, every other byte is the user's (a key typed before the answer
// came), kept in order to be given back. The 8-bit introducer (9Bh) counts
// as ESC [. Plain data, no allocation: the signal handlers use it too.
class ReplyDrain {
 public:
  // True when the byte completes a primary answer.
  bool Feed(uint8_t byte);
  // True when the user's bytes fill the room for them: the drain stops.
  bool Full() const { return userCount_ == sizeof user_; }
  // True while no item is begun.
  bool Between() const { return state_ == State::kBetween; }
  size_t UserCount() const { return userCount_; }
  // The user's bytes so far, and then those of an item not yet complete
  // (at the end of the wait they were not a report either).
  size_t Leftover(uint8_t* bytes, size_t room) const;

  // The room for the user's bytes: as much as the terminal's input queue
  // holds (4 KiB on Linux), which is all that can be given back.
  static constexpr size_t kUserRoom = 4096;

 private:
  enum class State { kBetween, kEscape, kBracket, kSgrReport, kOlderReport, kAnswer };
  enum class Step { kTaken, kDone, kForeign };
  Step Take(uint8_t byte);
  void KeepForUser(const uint8_t* bytes, size_t count);
  State state_ = State::kBetween;
  bool primary_ = false;  // the answer being read is the primary one
  int olderLeft_ = 0;     // bytes of an older report still to come
  uint8_t held_[64] = {};  // the item begun (xterm's answer is 37 bytes)
  size_t count_ = 0;
  uint8_t user_[kUserRoom] = {};
  size_t userCount_ = 0;
};

// Follows `plan` on `tty`, whose mouse reports (if any) have just been
// turned off (the off sequence written already): asks the question where it
// says so, then takes the reports and answers as they come until `answers`
// primary answers are in, at most `limitMs` in all, and after that only
// while what is in the input already continues them (it stops at the first
// byte that is the user's, without waiting). `begun`: bytes of the
// terminal read already but not yet taken as a whole sequence (the key
// input's unfinished one, such as the first bytes of a click's release),
// taken first, so that the rest is known as the rest of it. The user's
// bytes read meanwhile are given back to the terminal's input, before what
// came after them, where the system allows it (TIOCSTI); where it refuses,
// they are lost, and nothing else. Async-signal-safe.
void DrainReplies(int tty, const DrainPlan& plan, std::string_view begun = {});

}  // namespace quelt
