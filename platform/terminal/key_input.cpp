// The key input: the wait on the terminal and the wake pipe, the bytes read
// and decoded into queued strokes, and the tones that waited, sounded from
// the same wait.
#include "platform/terminal/key_input.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>
#include <utility>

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

// How long a lone ESC waits for the rest of a sequence: ESCDELAY in
// milliseconds (0..10000) where set and not empty, else 25.
int EscapeDelayMs() {
  const char* value = std::getenv("ESCDELAY");
  if (value == nullptr || *value == '\0') return 25;
  char* end = nullptr;
  const long ms = std::strtol(value, &end, 10);
  if (*end != '\0' || ms < 0 || ms > 10000) return 25;
  return static_cast<int>(ms);
}

}  // namespace

std::unique_ptr<KeyInput> KeyInput::Open(int tty, std::vector<KeySequence> keys, bool olderMouseReports, Beep beep,
                                         std::string& error) {
  int wake[2];
  if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    return nullptr;
  }
  return std::unique_ptr<KeyInput>(
      new KeyInput(tty, wake[0], wake[1], std::move(keys), olderMouseReports, std::move(beep)));
}

KeyInput::KeyInput(int tty, int wakeRead, int wakeWrite, std::vector<KeySequence> keys, bool olderMouseReports,
                   Beep beep)
    : tty_(tty),
      wakeRead_(wakeRead),
      wakeWrite_(wakeWrite),
      escapeDelayMs_(EscapeDelayMs()),
      decoder_(std::move(keys), olderMouseReports),
      beep_(std::move(beep)) {}

KeyInput::~KeyInput() {
  ::close(wakeRead_);
  ::close(wakeWrite_);
}

void KeyInput::Wait() {
  {
    const terminal_signals::HeldSignals held;
    ForgetUnfinishedIfTaken();
  }
  const bool pending = decoder_.Pending();
  if (!WaitForInput(pending ? escapeDelayMs_ : -1) && pending) {
    const terminal_signals::HeldSignals held;
    decoder_.TimeOut();
    terminal_signals::SetUnfinishedInput(decoder_.Held(), decoder_.ButtonDown());
  }
}

// With the ending signals held.
void KeyInput::ForgetUnfinishedIfTaken() {
  if (!terminal_signals::TakeUnfinishedTaken()) return;
  decoder_.ForgetHeld();
  terminal_signals::SetUnfinishedInput({}, false);
}

std::vector<KeyStroke> KeyInput::TakeStrokes() {
  std::vector<KeyStroke> strokes;
  while (const std::optional<KeyStroke> stroke = decoder_.Next()) {
    // Ctrl-L is the terminal's own key: the whole screen drawn again.
    if (*stroke == keys::CtrlL) {
      redrawAsked_ = true;
      continue;
    }
    strokes.push_back(*stroke);
  }
  return strokes;
}

bool KeyInput::TakeRedraw() { return std::exchange(redrawAsked_, false); }

// Waits for bytes or a wake-up from a signal handler, at most timeoutMs
// (-1: no limit), and sounds waiting tones as they fall due meanwhile.
// False when the time ran out.
bool KeyInput::WaitForInput(int timeoutMs) {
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

// The bytes read and decoded, and the handlers told of a sequence left
// unfinished, with the ending signals held meanwhile: an ending between the
// read and the telling would leave the drain without the bytes read. Bytes
// are read one at a time and no further than the first whole stroke: what
// follows stays in the terminal's queue, so that after a stroke that ends
// the run (a click's release, keys typed at once) it goes to the drain and
// the shell instead of being read here and dropped. No read can block: the
// first follows poll(), the others the count of bytes waiting.
void KeyInput::ReadAvailable() {
  ssize_t count = 0;
  bool got = false;
  {
    const terminal_signals::HeldSignals held;
    ForgetUnfinishedIfTaken();
    uint8_t byte = 0;
    while ((count = ::read(tty_, &byte, 1)) == 1) {
      got = true;
      decoder_.Feed(byte);
      int waiting = 0;
      if (decoder_.Ready() || ::ioctl(tty_, FIONREAD, &waiting) != 0 || waiting <= 0) break;
    }
    if (got) terminal_signals::SetUnfinishedInput(decoder_.Held(), decoder_.ButtonDown());
  }
  if (got) return;
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return;
  TerminalGone();
}

void KeyInput::Tone() {
  if (tones_.Ask(SteadyClock::now())) beep_();
}

void KeyInput::SoundDueTone() {
  if (tones_.Due(SteadyClock::now())) beep_();
}

}  // namespace quelt
