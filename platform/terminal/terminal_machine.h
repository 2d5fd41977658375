// The terminal back end: the PC text screen drawn with ncurses on the
// controlling terminal, key strokes decoded from the bytes read off it, and
// the terminal given back on every way out, signals and stops included.
// While the window cannot show the screen a notice shows instead, and keys
// are dropped: Esc alone acts, as a QuitRequest. The machine takes the
// terminal and gives it back, follows the window's size and the stops, and
// composes the two objects that do the rest: the painter (painting.h), which
// owns what was drawn, and the key input (key_input.h), which owns the
// decoder, the strokes, the wake pipe and the tones waiting.
#pragma once

#include <termios.h>

#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/key_decoder.h"
#include "platform/machine.h"
#include "platform/terminal/give_back.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_type.h"

struct screen;  // ncurses' SCREEN

namespace quelt {

class KeyInput;
class Painter;

class TerminalMachine : public Machine {
 public:
  // Takes over the controlling terminal (/dev/tty, whatever stdin and stdout
  // are). Without a usable full-screen terminal: nullptr, a one-line reason
  // in `error`, and the terminal left as it was.
  static std::unique_ptr<TerminalMachine> Open(std::string& error, const TerminalOptions& options = {});
  // The equipment decision alone, the terminal left untouched: true for a
  // monochrome display adapter (fewer than 8 colours, or NO_COLOR set and
  // not empty), false for a colour adapter; empty without a usable terminal,
  // the reason in `error`.
  static std::optional<bool> DecideMonochrome(std::string& error);
  // A hook run when a signal ends the program; it must be async-signal-safe.
  static void SetSignalCleanup(void (*hook)());

  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  // Gives the terminal back: normal screen, cursor shown on the last line,
  // the scroll region over the whole window, mouse reports and keypad mode
  // off, the modes it had before Open. Idempotent; after it the machine
  // draws nothing.
  void Restore();

  void Present(const ScreenGrid& grid) override;
  KeyStroke ReadKeyStroke() override;
  bool MonochromeAdapter() const override { return monochrome_; }
  void Tone() override;
  Date Today() const override;

 private:
  TerminalMachine(int tty, const termios& saved, bool monochrome, bool mouseWanted, GiveBackCapabilities giveBack);

  bool Start(std::vector<KeySequence> keys, std::string& error);
  void SetGiveBackBytes();
  void SetProgramModes();
  void Draw();
  void DropHiddenStrokes();
  void Beep();
  void SendMouseMode(bool on);
  void AskTerminal();
  void TakeAnswers();
  void DrainOnTheWayOut();
  void FollowWindowSize();
  bool FollowSignals();
  bool Reenter();

  int tty_;
  termios saved_;
  bool monochrome_;
  // The entry says the terminal reports clicks as the decoder takes them:
  // the start's questions are asked, and their answer decides the mouse.
  bool mouseWanted_;
  bool mouse_ = false;  // the terminal reports clicks while the program has it
  bool answered_ = false;  // the primary answer to the start's questions came
  int identity_ = -1;      // the secondary answer's first parameter
  long questionsAskedMs_ = 0;
  int roundTripMs_ = -1;   // the start's questions to their primary answer
  std::deque<KeyStroke> strokes_;  // taken from the key input, clicks on the grid
  bool ownPalette_ = false;  // the terminal's own colours, not the PC's
  GiveBackCapabilities giveBack_;  // what the give-back bytes are made of
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  ::screen* screen_ = nullptr;
  std::unique_ptr<KeyInput> input_;
  std::unique_ptr<Painter> painter_;
  // The window as the terminal reports it; curses draws LINES x COLS of it,
  // which is all of it unless it is too large or curses could not follow.
  WindowSize window_;
  bool cannotFollow_ = false;

  // One machine at a time: the signal handlers serve a single terminal.
  static inline bool inUse_ = false;
};

}  // namespace quelt
