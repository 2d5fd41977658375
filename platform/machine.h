// What the console and file services need of the machine: a screen to
// present, a keyboard, the display equipment, a tone and today's date.
// The terminal back end and the scripted back end used by tests implement it.
#pragma once

#include "platform/clock.h"
#include "platform/key_stroke.h"
#include "platform/screen_grid.h"

namespace quelt {

class Machine : public Clock {
 public:

  // Shows the grid. Called when the program is about to wait for a key.
  virtual void Present(const ScreenGrid& grid) = 0;
  // Waits for the next key stroke and takes it.
  virtual KeyStroke ReadKeyStroke() = 0;
  // True when a key stroke is waiting; does not take it.
  virtual bool KeyStrokeWaiting() = 0;
  // The equipment answer: true for a monochrome display adapter.
  virtual bool MonochromeAdapter() const = 0;
  // The warning tone; returns at once.
  virtual void Tone() = 0;
};

}  // namespace quelt
