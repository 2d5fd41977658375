// What the console and file services need of the machine: a screen to
// present, a keyboard, the display equipment, a tone and today's date.
// The terminal back end and the scripted back end used by tests implement it.
#pragma once

#include "platform/clock.h"
#include "platform/key_stroke.h"
#include "platform/screen_grid.h"

namespace quelt {

// Thrown by ReadKeyStroke when the user ends the run at a moment the screen
// cannot be shown (Esc while the window is too small): the run ends as Esc
// at the menu does, with nothing written.
// An exception, not a return value, because it can come at every key wait
// (the title, the monitor question, the menu, each field's entry) and
// nothing between a wait and the run's end acts on it: as a value it would
// be a check after every key read, through the console's reads and every
// screen, each only handing it up to the one catch in the run.
struct QuitRequest {};

class Machine : public Clock {
 public:

  // Shows the grid. Called when the program is about to wait for a key.
  virtual void Present(const ScreenGrid& grid) = 0;
  // Waits for the next key stroke and takes it; may throw QuitRequest.
  virtual KeyStroke ReadKeyStroke() = 0;
  // The equipment answer: true for a monochrome display adapter.
  virtual bool MonochromeAdapter() const = 0;
  // The warning tone; returns at once. A further tone follows the one
  // sounding, never sounds over it.
  virtual void Tone() = 0;
};

}  // namespace quelt
