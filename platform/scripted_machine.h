// The scripted machine for tests: the grid kept in memory, a queue of key
// strokes (and of quit requests, as the terminal raises them while the
// screen is hidden), a fixed date, a chosen equipment answer and a count of
// tones.
#pragma once

#include <deque>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace quelt {

// Raised when the program waits for a key the script does not hold, so a
// test that forgets a key fails instead of hanging.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("the program waited for a key the script does not hold") {}
};

class ScriptedMachine : public Machine {
 public:
  explicit ScriptedMachine(bool monochrome = false, Date today = {2026, 12, 22})
      : monochrome_(monochrome), today_(today) {}

  // Queues key strokes: a text types its characters.
  ScriptedMachine& Press(KeyStroke stroke);
  ScriptedMachine& Type(std::string_view text);
  // At this point in the script ReadKeyStroke throws QuitRequest.
  ScriptedMachine& AskToQuit();

  void Present(const ScreenGrid& grid) override;
  KeyStroke ReadKeyStroke() override;
  bool MonochromeAdapter() const override { return monochrome_; }
  void Tone() override { ++tones_; }
  Date Today() const override { return today_; }

  int tones() const { return tones_; }
  size_t keysLeft() const { return queue_.size(); }
  // The grid as it was presented for each key wait, in order.
  const std::vector<ScreenGrid>& presented() const { return presented_; }
  // Tones heard before each key wait (same index as presented()).
  const std::vector<int>& tonesAtWait() const { return tonesAtWait_; }

 private:
  bool monochrome_;
  Date today_;
  struct Step {
    KeyStroke stroke;
    bool quit = false;
  };
  std::deque<Step> queue_;
  std::vector<ScreenGrid> presented_;
  std::vector<int> tonesAtWait_;
  int tones_ = 0;
};

}  // namespace quelt
