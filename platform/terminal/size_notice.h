// The notice shown instead of the screen while the window is too small for
// it: when it is shown, its words and where they go in the window.
#pragma once

#include <string>
#include <vector>

namespace quelt {

// The rows a window needs: all but the last grid row, which no screen uses.
constexpr int kNeededRows = 24;

// True when a window `windowWidth` wide and `windowHeight` high cannot show
// a grid `gridWidth` wide.
bool WindowTooSmall(int gridWidth, int windowWidth, int windowHeight);

// Breaks text into lines of at most `width` characters between words; a
// word longer than a line is cut. A width below 1 counts as 1.
std::vector<std::string> WrapWords(const std::string& text, size_t width);

// The whole window while the notice shows: `windowHeight` rows, each as
// wide as the window (at least 1), the wrapped text centred both ways.
std::vector<std::string> SizeNotice(int gridWidth, int windowWidth, int windowHeight);

}  // namespace quelt
