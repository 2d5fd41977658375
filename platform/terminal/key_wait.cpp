// The key wait: bytes read with poll() and read() and decoded by the key
// decoder, so nothing spins while the program waits; the same wait sounds
// tones that had to wait for the one before, and takes up what the signal
// handlers left. While the notice hides the screen, keys are dropped.
#include <curses.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include "platform/terminal/terminal_machine.h"
#include "platform/terminal/terminal_signals.h"

namespace quelt {

namespace {

using SteadyClock = std::chrono::steady_clock;

// A wait for poll(), rounded up so that it never wakes before the time.
int CeilMs(SteadyClock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  return static_cast<int>(std::clamp<decltype(ms)>(ms, 0, INT_MAX));
}

// The terminal is gone: end as a hang-up would.
[[noreturn]] void TerminalGone() {
  std::raise(SIGHUP);
  ::_exit(128 + SIGHUP);
}

}  // namespace

// How long a lone ESC waits for the rest of a sequence: ESCDELAY in
// milliseconds (0..10000) where set and not empty, else 25.
int TerminalMachine::EscapeDelayMs() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return 25;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return 25;
  return static_cast<int>(ms);
}

KeyStroke TerminalMachine::ReadKeyStroke() {
  for (;;) {
    if (FollowSignals()) Draw();
    DropHiddenStrokes();
    if (!strokes_.empty()) {
      const KeyStroke stroke = strokes_.front();
      strokes_.pop_front();
      return stroke;
    }
    const bool pending = decoder_->Pending();
    if (!WaitForInput(pending ? escapeDelayMs_ : -1) && pending) {
      decoder_->TimeOut();
      CollectStrokes();
    }
  }
}

bool TerminalMachine::KeyStrokeWaiting() {
  if (FollowSignals()) Draw();
  if (strokes_.empty()) {
    pollfd ready{tty_, POLLIN, 0};
    if (::poll(&ready, 1, 0) > 0) ReadAvailable();
  }
  DropHiddenStrokes();
  // Held bytes of a sequence become at least one stroke, at the latest when
  // the escape delay runs out.
  return !strokes_.empty() || decoder_->Pending();
}

// While the notice hides the screen no key may act, for the user cannot see
// what it would do: strokes are dropped, and Esc ends the run unwritten.
// Done as strokes come in, by what the window showed then, and again as
// they are taken, by what it shows now.
void TerminalMachine::DropHiddenStrokes() {
  if (notice_ == Notice::kNone) return;
  while (!strokes_.empty()) {
    const KeyStroke stroke = strokes_.front();
    strokes_.pop_front();
    if (stroke == keys::Esc) throw QuitRequest{};
  }
}

// Waits for bytes or a wake-up from a signal handler, at most timeoutMs
// (-1: no limit), and sounds waiting tones as they fall due meanwhile.
// False when the time ran out.
bool TerminalMachine::WaitForInput(int timeoutMs) {
  const SteadyClock::time_point end = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (int failures = 0;;) {
    SoundDueTone();
    const SteadyClock::time_point now = SteadyClock::now();
    int wait = timeoutMs < 0 ? -1 : CeilMs(end - now);
    bool forTone = false;
    if (const std::optional<SteadyClock::duration> due = tones_.UntilDue(now)) {
      const int toneWait = CeilMs(*due);
      forTone = wait < 0 || toneWait < wait;
      if (forTone) wait = toneWait;
    }
    std::array<pollfd, 2> ready{pollfd{tty_, POLLIN, 0}, pollfd{wakeRead_, POLLIN, 0}};
    const int count = ::poll(ready.data(), ready.size(), wait);
    if (count == 0 && forTone) continue;
    if (count == 0) return false;
    if (count < 0 && errno == EINTR) return true;  // a signal: look again
    if (count < 0) {
      // poll() itself failing (no memory) is given a second and then taken
      // for the terminal's end, never retried at once or for ever.
      if (++failures > 100) TerminalGone();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      continue;
    }
    if (ready[1].revents != 0) {
      char drain[64];
      while (::read(wakeRead_, drain, sizeof drain) > 0) {
      }
    }
    if (ready[0].revents != 0) ReadAvailable();
    return true;
  }
}

void TerminalMachine::ReadAvailable() {
  uint8_t bytes[256];
  const ssize_t count = ::read(tty_, bytes, sizeof bytes);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  if (count <= 0) TerminalGone();
  for (ssize_t i = 0; i < count; ++i) decoder_->Feed(bytes[i]);
  CollectStrokes();
}

void TerminalMachine::CollectStrokes() {
  while (const std::optional<KeyStroke> stroke = decoder_->Next()) {
    // Ctrl-L is the terminal's own key: the whole screen drawn again.
    if (*stroke == keys::CtrlL) {
      redrawAsked_ = true;
      continue;
    }
    strokes_.push_back(stroke->IsClick() ? OnGrid(*stroke) : *stroke);
  }
  DropHiddenStrokes();
}

// A click on the terminal's cell becomes a click on the grid's cell, or a
// stroke of no key at all off the grid (the border, the margins).
KeyStroke TerminalMachine::OnGrid(KeyStroke click) const {
  if (!haveGrid_) return KeyStroke{};
  const int row = Rows().GridRow(click.clickRow - 1) + 1;
  const int column = click.clickColumn - GridLeft();
  if (row < 1 || row > kScreenRows || column < 1 || column > grid_.width) return KeyStroke{};
  return keys::Click(row, column);
}

void TerminalMachine::Tone() {
  if (screen_ == nullptr || !tones_.Ask(SteadyClock::now())) return;
  const terminal_signals::HeldSignals held;
  beep();
}

void TerminalMachine::SoundDueTone() {
  if (screen_ == nullptr || !tones_.Due(SteadyClock::now())) return;
  const terminal_signals::HeldSignals held;
  beep();
}

}  // namespace quelt
