// The scripted machine.
#include "platform/scripted_machine.h"

namespace quelt {

// Plays queued steps back in order, one for each ReadKeyStroke, while Present stores each grid
// with the tone count so far.
ScriptedMachine& ScriptedMachine::Press(KeyStroke stroke) {
  queue_.push_back({stroke});
  return *this;
}

ScriptedMachine& ScriptedMachine::AskToQuit() {
  queue_.push_back({{}, true});
  return *this;
}

ScriptedMachine& ScriptedMachine::Type(std::string_view text) {
  for (char c : text) Press(keys::Char(c));
  return *this;
}

void ScriptedMachine::Present(const ScreenGrid& grid) {
  presented_.push_back(grid);
  tonesAtWait_.push_back(tones_);
}

KeyStroke ScriptedMachine::ReadKeyStroke() {
  if (queue_.empty()) throw ScriptExhausted();
  const Step step = queue_.front();
  // Taken off before the throw, so a quit request fires once and the steps after it can still be
  // read.
  queue_.pop_front();
  if (step.quit) throw QuitRequest{};
  return step.stroke;
}

}  // namespace quelt
