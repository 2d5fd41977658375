// The tone queue: tones asked for in a burst sound one after the other, each
// when the one before is over, and never more than the queue holds.
#include "platform/terminal/tone_queue.h"

#include <gtest/gtest.h>

#include <vector>

namespace quelt {
namespace {

using std::chrono::milliseconds;
using Clock = ToneQueue::Clock;

// Runs the queue as the terminal back end does: tones asked for at the
// given times (ms), and between them the input loop waking whenever
// UntilDue says. Gives the times (ms) at which tones sounded.
std::vector<long> Sounded(const std::vector<long>& asked, long until) {
  ToneQueue queue;
  const Clock::time_point zero{};
  std::vector<long> sounded;
  size_t next = 0;
  long now = 0;
  while (now <= until) {
    while (next < asked.size() && asked[next] == now) {
      if (queue.Ask(zero + milliseconds(now))) sounded.push_back(now);
      ++next;
    }
    if (queue.Due(zero + milliseconds(now))) sounded.push_back(now);
    // The loop's next wake-up: the next tone due or the next request.
    long wake = until + 1;
    if (const auto due = queue.UntilDue(zero + milliseconds(now))) {
      wake = now + std::chrono::duration_cast<milliseconds>(*due).count();
    }
    if (next < asked.size()) wake = std::min(wake, asked[next]);
    if (wake <= now) {
      ADD_FAILURE() << "the queue asks for a wake-up now at " << now << " ms: a busy loop";
      break;
    }
    now = wake;
  }
  return sounded;
}

TEST(ToneQueueTest, TonesInABurstSoundOneAfterTheOther) {
  struct Case {
    const char* name;
    std::vector<long> asked;
    std::vector<long> sounded;
  };
  const Case cases[] = {
      {"one tone at once", {100}, {100}},
      {"two at the same instant: the second when the first is over", {0, 0}, {0, 220}},
      {"three in a burst", {0, 0, 5}, {0, 220, 440}},
      {"one asked after the first is over sounds at once", {0, 300}, {0, 300}},
      {"one asked just at the end of the first", {0, 220}, {0, 220}},
      {"one asked while the first sounds waits for its end", {0, 100}, {0, 220}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Sounded(c.asked, 5000), c.sounded) << c.name;
  }
}

TEST(ToneQueueTest, AtMostFifteenWaitAndNoneIsDueWhileOneSounds) {
  ToneQueue queue;
  const Clock::time_point zero{};
  EXPECT_FALSE(queue.UntilDue(zero).has_value());
  EXPECT_TRUE(queue.Ask(zero));
  for (int i = 0; i < 40; ++i) EXPECT_FALSE(queue.Ask(zero + milliseconds(1)));
  EXPECT_EQ(queue.waiting(), ToneQueue::kMaxWaiting);
  EXPECT_FALSE(queue.Due(zero + milliseconds(219)));
  EXPECT_EQ(queue.UntilDue(zero + milliseconds(200)), milliseconds(20));
  EXPECT_TRUE(queue.Due(zero + milliseconds(220)));
  EXPECT_FALSE(queue.Due(zero + milliseconds(221)));
  EXPECT_EQ(queue.waiting(), ToneQueue::kMaxWaiting - 1);
  // A late wake-up sounds the next tone then, and the one after it a whole
  // tone later.
  EXPECT_TRUE(queue.Due(zero + milliseconds(1000)));
  EXPECT_EQ(queue.UntilDue(zero + milliseconds(1000)), milliseconds(220));
}

}  // namespace
}  // namespace quelt
