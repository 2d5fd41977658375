// The warning tone's timing: a tone lasts about 0.22 s (4 ticks of the
// 18.2 Hz clock), and one asked for while another sounds waits until that
// one is over, so that two tones in one burst are heard as two rather than
// merged by the terminal. The time is passed in, so tests can drive it.
#pragma once

#include <chrono>
#include <optional>

namespace quelt {

class ToneQueue {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLength = std::chrono::milliseconds(220);
  // Tones waiting at most: a key held down that is refused again and again
  // does not go on ringing long after it is let go.
  static constexpr int kMaxWaiting = 15;

  // A tone is asked for at `now`: true when it is to sound at once, else it
  // waits (or, with kMaxWaiting waiting, is dropped).
  bool Ask(Clock::time_point now);
  // True when a waiting tone is to sound at `now`; it then counts as sounding.
  bool Due(Clock::time_point now);
  // How long from `now` until the next waiting tone is due; none when no
  // tone waits.
  std::optional<Clock::duration> UntilDue(Clock::time_point now) const;
  int waiting() const { return waiting_; }

 private:
  bool Sounding(Clock::time_point now) const { return started_ && now < endsAt_; }

  bool started_ = false;        // a tone has sounded
  Clock::time_point endsAt_{};  // when the last tone sounded ends
  int waiting_ = 0;
};

}  // namespace quelt
