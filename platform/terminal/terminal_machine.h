// The terminal back end: the PC text screen drawn with ncurses on the
// controlling terminal, key strokes decoded from the bytes read off it, and
// the terminal given back on every way out, signals included.
#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"

struct screen;  // ncurses' SCREEN

namespace quelt {

class KeyDecoder;

class TerminalMachine : public Machine {
 public:
  // Takes over the controlling terminal (/dev/tty, whatever stdin and stdout
  // are). Without a usable full-screen terminal: nullptr, a one-line reason
  // in `error`, and the terminal left as it was.
  static std::unique_ptr<TerminalMachine> Open(std::string& error);
  // A hook run when a signal ends the program; it must be async-signal-safe.
  static void SetSignalCleanup(void (*hook)());

  ~TerminalMachine() override;
  TerminalMachine(const TerminalMachine&) = delete;
  TerminalMachine& operator=(const TerminalMachine&) = delete;

  // Gives the terminal back: normal screen, cursor shown, the modes it had
  // before Open. Idempotent; after it the machine draws nothing.
  void Restore();

  void Present(const ScreenGrid& grid) override;
  KeyStroke ReadKeyStroke() override;
  bool KeyStrokeWaiting() override;
  bool MonochromeAdapter() const override { return monochrome_; }
  void Tone() override;
  Date Today() const override;

 private:
  struct Renditions;

  TerminalMachine(int tty, const termios& saved, bool monochrome, std::string restoreBytes);

  bool Start(std::string& error);
  void Draw();
  void DrawNotice();
  void DrawGrid();
  void PlaceCursor(int top, int left);
  void FollowWindowSize();
  void HandleResize();
  bool WaitForInput(int timeoutMs);
  void ReadAvailable();
  void CollectStrokes();

  int tty_;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  termios saved_;
  bool monochrome_;
  std::string restoreBytes_;  // what the signal handlers write on the way out
  int escapeDelayMs_ = 25;
  std::FILE* out_ = nullptr;
  std::FILE* in_ = nullptr;
  ::screen* screen_ = nullptr;
  std::unique_ptr<Renditions> renditions_;
  std::unique_ptr<KeyDecoder> decoder_;
  std::deque<KeyStroke> strokes_;
  ScreenGrid grid_;
  bool haveGrid_ = false;
};

// The signal side of the back end, kept apart because everything in it runs
// in signal handlers and may use only async-signal-safe calls.
namespace terminal_signals {

// Arms the handlers for the terminal on `tty`: on the way out they write
// `restoreBytes` to it and put `saved` back. `wakeFd` gets a byte on each
// window size change.
void Install(int tty, const termios& saved, std::string_view restoreBytes, int wakeFd);
// The terminal is in the program's hands (true) or given back (false).
void SetActive(bool active);
// Puts the dispositions found at Install back.
void Uninstall();
// True once after each window size change.
bool TakeResize();
void SetCleanup(void (*hook)());

}  // namespace terminal_signals

}  // namespace quelt
