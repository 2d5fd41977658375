// The key input: bytes read off the terminal with poll() and read() and
// decoded by the key decoder, so nothing spins while the program waits; the
// strokes and the terminal's answers handed out as they come; the pipe
// through which the signal handlers wake the wait; and the tones that had to
// wait for the one before, sounded as they fall due during the wait. What a
// stroke means on the screen (a click's cell on the grid, whether the screen
// shows at all) is the terminal machine's to say, as it takes each stroke.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/key_stroke.h"
#include "platform/terminal/tone_queue.h"

namespace quelt {

class KeyInput {
 public:
  // Sounds one tone on the terminal.
  using Beep = std::function<void()>;

  // Reads `tty` (not owned), decoding by `keys`; `olderMouseReports`: the
  // older form of mouse report may come, and is taken whole. Without the
  // wake pipe: nullptr, the reason in `error`.
  static std::unique_ptr<KeyInput> Open(int tty, std::vector<KeySequence> keys, bool olderMouseReports,
                                        Beep beep, std::string& error);
  ~KeyInput();
  KeyInput(const KeyInput&) = delete;
  KeyInput& operator=(const KeyInput&) = delete;

  // Where the signal handlers write to wake the wait.
  int WakeFd() const { return wakeWrite_; }

  // Waits until bytes come (and decodes them), a signal handler wakes it,
  // or the escape delay ends a sequence begun; sounds waiting tones as they
  // fall due meanwhile.
  void Wait();
  // The strokes decoded since the last time, in the order typed, clicks on
  // the terminal's cells; Ctrl-L, the terminal's own key, is kept apart
  // for TakeRedraw.
  std::vector<KeyStroke> TakeStrokes();
  // The terminal's next answer, taken.
  std::optional<TerminalAnswer> TakeAnswer() { return decoder_.NextAnswer(); }
  // True once after Ctrl-L came: the whole screen is to be drawn again.
  bool TakeRedraw();
  // A mouse button is held: the release of a press reported is to come.
  bool ButtonDown() const { return decoder_.ButtonDown(); }

  // The bytes read of a sequence not yet ended: what the drain on the way
  // out is to take first (reply_drain.h). The signal handlers have them
  // too, as they stand after each read (terminal_signals.h).
  // After a stop, the drain before it has taken them (with their rest, or
  // given back to the terminal's input): they are forgotten then.
  std::string_view Unfinished() const { return decoder_.Held(); }

  // A tone asked for: it sounds now, or waits for the one sounding.
  void Tone();

 private:
  KeyInput(int tty, int wakeRead, int wakeWrite, std::vector<KeySequence> keys, bool olderMouseReports, Beep beep);
  bool WaitForInput(int timeoutMs);
  void SoundDueTone();
  void ReadAvailable();
  void ForgetUnfinishedIfTaken();

  int tty_;
  int wakeRead_;
  int wakeWrite_;
  int escapeDelayMs_;
  KeyDecoder decoder_;
  bool redrawAsked_ = false;  // Ctrl-L came
  ToneQueue tones_;
  Beep beep_;
};

}  // namespace quelt
