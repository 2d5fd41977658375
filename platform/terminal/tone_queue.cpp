// The warning tone's timing.
#include "platform/terminal/tone_queue.h"

namespace quelt {

// Starts a tone at once only when none sounds and none waits, so a new request cannot overtake one
// Due has yet to release; both push endsAt_ on when a tone starts.
bool ToneQueue::Ask(Clock::time_point now) {
  if (waiting_ == 0 && !Sounding(now)) {
    started_ = true;
    endsAt_ = now + kLength;
    return true;
  }
  if (waiting_ < kMaxWaiting) ++waiting_;
  return false;
}

bool ToneQueue::Due(Clock::time_point now) {
  if (waiting_ == 0 || Sounding(now)) return false;
  --waiting_;
  endsAt_ = now + kLength;
  return true;
}

std::optional<ToneQueue::Clock::duration> ToneQueue::UntilDue(Clock::time_point now) const {
  if (waiting_ == 0) return std::nullopt;
  if (!Sounding(now)) return Clock::duration::zero();
  return endsAt_ - now;
}

}  // namespace quelt
