// The notice shown instead of the screen while the window cannot show it:
// when it is shown, its words and where they go in the window.
#pragma once

#include <string>
#include <vector>

#include "platform/terminal/row_layout.h"

namespace quelt {

// The rows a window needs: all but the last grid row, which no screen uses,
// and one more, the blank row that a line of row 24 moves up into.
constexpr int kNeededRows = kFewestRows;
// The largest window drawn. Curses holds every cell of the window three
// times over and counts rows and columns in 16 bits, so a window far larger
// (65535x65535) is refused rather than handed to it.
constexpr int kMaxWindowColumns = 1024;
constexpr int kMaxWindowRows = 512;

enum class Notice {
  kNone,          // the screen shows
  kTooSmall,      // fewer rows or columns than the screen needs
  kTooLarge,      // more than kMaxWindowColumns or kMaxWindowRows
  kCannotFollow,  // curses could not take the window's size
};

struct WindowSize {
  int width = 0;
  int height = 0;
  bool operator==(const WindowSize&) const = default;
};

// True when the window is past kMaxWindowColumns or kMaxWindowRows.
bool TooLargeToDraw(WindowSize window);

// The notice a window needs for a grid `gridWidth` wide: kTooLarge, else
// kTooSmall, else kNone.
Notice NoticeFor(int gridWidth, WindowSize window);

// Breaks text into lines of at most `width` characters between words; a
// word longer than a line is cut. A width below 1 counts as 1.
std::vector<std::string> WrapWords(const std::string& text, size_t width);

// The notice as the rows of `area`, the part of the window curses draws
// (the whole window unless it is too large): `area.height` rows, each as
// wide as the area (at least 1). The size sentence and the keys sentence
// are wrapped apart with a blank row between them, and centred both ways;
// where there are fewer rows than lines, the first lines show.
std::vector<std::string> SizeNotice(Notice notice, int gridWidth, WindowSize window, WindowSize area);

}  // namespace quelt
