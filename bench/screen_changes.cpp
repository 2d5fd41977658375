// Changed cells along a road of keys, from the scripted machine's screens.
#include "bench/screen_changes.h"

#include <stdlib.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>

#include "driver/run.h"
#include "platform/file_system.h"
#include "platform/scripted_machine.h"

namespace quelt::bench {

namespace {

constexpr int kWindowRows = 25;
constexpr int kWindowColumns = 80;

// What a terminal cell shows: a blank shows only its background.
struct Shown {
  int character = ' ';
  int foreground = -1;
  int background = 0;
  bool operator==(const Shown&) const = default;
};

using Window = std::array<std::array<Shown, kWindowColumns>, kWindowRows>;

Shown ShownCell(const Cell& cell) {
  // Bits 4 to 6 give the background; bit 7 stays with the foreground through the 0x8F mask.
  // Attribute 0x9F thus splits into background 1 and foreground 0x8F.
  const int background = (cell.attribute >> 4) & 7;
  if (cell.character == ' ') return Shown{' ', -1, background};
  return Shown{cell.character, cell.attribute & 0x8F, background};
}

Window Lay(const ScreenGrid& grid) {
  Window window{};
  // Centres the grid: one 40 wide gets left = 20 and fills columns 20 to 59, and the columns on
  // both sides become blanks in the border colour.
  const int left = (kWindowColumns - grid.width) / 2;
  for (int y = 0; y < kWindowRows; ++y) {
    for (int x = 0; x < kWindowColumns; ++x) {
      const int column = x - left;
      const bool inGrid = column >= 0 && column < grid.width;
      window[y][x] = inGrid ? ShownCell(grid.cells[y][column]) : Shown{' ', -1, grid.border & 15};
    }
  }
  return window;
}

int Differences(const Window& before, const Window& after) {
  int count = 0;
  for (int y = 0; y < kWindowRows; ++y) {
    for (int x = 0; x < kWindowColumns; ++x) count += before[y][x] == after[y][x] ? 0 : 1;
  }
  return count;
}

// A scratch directory for the run's KORVANE.INI, removed afterwards.
struct Scratch {
  Scratch() {
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string. On failure path stays empty, which tells the caller and the destructor that there is
    // no directory.
    std::string pattern = (std::filesystem::temp_directory_path() / "quelt-bench-cells-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) path = pattern;
  }
  ~Scratch() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

std::vector<int> CellChangesAlong(const std::vector<KeyStroke>& keys) {
  // Declared first and so destroyed last: the directory outlasts the file system that works in it.
  Scratch scratch;
  if (scratch.path.empty()) return {};
  ScriptedMachine machine;
  // All keys are queued before the run starts, and the screens are compared only once it has
  // ended.
  for (const KeyStroke& key : keys) machine.Press(key);
  PosixFileSystem fileSystem(scratch.path.c_str());
  RunProgram(machine, fileSystem);
  std::vector<int> changes;
  // The empty window is all blanks on background 0, so a first screen with that same look counts 0
  // changes.
  Window shown{};
  for (const ScreenGrid& grid : machine.presented()) {
    const Window next = Lay(grid);
    changes.push_back(Differences(shown, next));
    shown = next;
  }
  return changes;
}

}  // namespace quelt::bench
