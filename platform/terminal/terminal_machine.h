// The terminal back end: the PC text screen drawn with ncurses on the
// controlling terminal, key strokes decoded from the bytes read off it, and
// the terminal given back on every way out, signals and stops included.
// While the window cannot show the screen a notice shows instead, and keys
// are dropped: Esc alone acts, as a QuitRequest. One class, its members
// defined by job: terminal_machine.cpp takes and gives back the terminal,
// terminal_type.cpp checks the type first, painting.cpp draws,
// window_and_stop.cpp follows the window's size and the stops, key_wait.cpp
// reads keys and sounds tones.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "platform/key_decoder.h"
#include "platform/machine.h"
#include "platform/terminal/give_back.h"
#include "platform/terminal/row_layout.h"
#include "platform/terminal/size_notice.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/tone_queue.h"

struct screen;  // ncurses' SCREEN

namespace quelt {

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
  bool KeyStrokeWaiting() override;
  bool MonochromeAdapter() const override { return monochrome_; }
  void Tone() override;
  Date Today() const override;

 private:
  TerminalMachine(int tty, const termios& saved, bool monochrome, bool mouse, GiveBackCapabilities giveBack);

  bool Start(std::vector<KeySequence> keys, std::string& error);
  void SetGiveBackBytes();
  void SetProgramModes();
  void Draw();
  void DrawNotice();
  void DrawGrid();
  struct WindowCell {
    int y;  // 0-based window row and column
    int x;
  };
  std::optional<WindowCell> CursorPlace(const RowLayout& rows, int left) const;
  // Which grid row each window row shows, and the window column (0-based)
  // of the grid's first column.
  RowLayout Rows() const;
  int GridLeft() const;
  KeyStroke OnGrid(KeyStroke click) const;
  void SendMouseMode(bool on);
  std::optional<WindowSize> ReportedWindowSize() const;
  void FollowWindowSize();
  bool FollowSignals();
  bool Reenter();
  void EndCursesUnseen();
  void DropHiddenStrokes();
  bool WaitForInput(int timeoutMs);
  void SoundDueTone();
  void ReadAvailable();
  void CollectStrokes();
  static int EscapeDelayMs();

  int tty_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  termios saved_;
  bool monochrome_;
  bool mouse_;  // the terminal reports clicks while the program has it
  GiveBackCapabilities giveBack_;  // what the give-back bytes are made of
  int escapeDelayMs_ = 25;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  ::screen* screen_ = nullptr;
  std::unique_ptr<Painter> painter_;
  std::unique_ptr<KeyDecoder> decoder_;
  std::deque<KeyStroke> strokes_;
  bool redrawAsked_ = false;  // Ctrl-L came
  ToneQueue tones_;
  ScreenGrid grid_;  // the grid last presented
  bool haveGrid_ = false;
  // The window as the terminal reports it; curses draws LINES x COLS of it,
  // which is all of it unless it is too large or curses could not follow.
  WindowSize window_;
  bool cannotFollow_ = false;
  Notice notice_ = Notice::kNone;  // what the last draw showed
  // The grid as stdscr holds it, so that a Present touches only the rows that
  // changed: curses then compares and sends just those. Not valid before the
  // first draw, after a window size change or the notice.
  ScreenGrid drawn_;
  bool drawnValid_ = false;
  RowLayout drawnRows_;  // the rows as stdscr holds them
  std::optional<WindowCell> drawnMark_;  // where stdscr holds the cursor's mark

  // One machine at a time: the signal handlers serve a single terminal.
  static inline bool inUse_ = false;
};

}  // namespace quelt
