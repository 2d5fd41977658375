// The size notice: its text, wrapped between words and centred in the window.
#include "platform/terminal/size_notice.h"

#include <algorithm>
#include <utility>

namespace quelt {

namespace {

// Chooses the notice a window calls for and lays it out as text. NoticeFor compares the window
// with the limits; SizeNotice wraps the size sentence and the keys sentence with WrapWords, sets
// an empty line between them and centres the block. It returns one padded row for each line of the
// area, which may differ in size from the window the text names.
std::string Size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }

std::string SizeSentence(Notice notice, int gridWidth, WindowSize window) {
  const std::string shown = Size(window.width, window.height);
  switch (notice) {
    case Notice::kTooLarge:
      return "QUELT can draw a window of at most " + Size(kMaxWindowColumns, kMaxWindowRows) + "; this one is " +
             shown + ".";
    case Notice::kCannotFollow:
      return "QUELT could not take the window's new size of " + shown + ".";
    case Notice::kTooSmall:
    case Notice::kNone:
      break;
  }
  return "QUELT needs a window of at least " + Size(gridWidth, kNeededRows) + "; this one is " + shown + ".";
}

constexpr const char* kKeysSentence = "Keys are ignored until the window fits; Esc quits without saving.";

}  // namespace

bool TooLargeToDraw(WindowSize window) { return window.width > kMaxWindowColumns || window.height > kMaxWindowRows; }

Notice NoticeFor(int gridWidth, WindowSize window) {
  // Tested first, so a window both too wide and too short counts as too large.
  if (TooLargeToDraw(window)) return Notice::kTooLarge;
  if (window.height < kNeededRows || window.width < gridWidth) return Notice::kTooSmall;
  return Notice::kNone;
}

std::vector<std::string> WrapWords(const std::string& text, size_t width) {
  // At width 0 the cutting loop below would take nothing off a word and never end.
  width = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
    // A word wider than a line is cut: at width 4, "windows" gives the line "wind", and "ows" goes
    // on to share a line with the next words if they fit.
    while (word.size() > width) {
      if (!line.empty()) lines.push_back(std::exchange(line, {}));
      lines.push_back(word.substr(0, width));
      word.erase(0, width);
    }
    if (!line.empty() && line.size() + 1 + word.size() > width) lines.push_back(std::exchange(line, {}));
    line += line.empty() ? word : " " + word;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> SizeNotice(Notice notice, int gridWidth, WindowSize window, WindowSize area) {
  const size_t width = static_cast<size_t>(std::max(area.width, 1));
  std::vector<std::string> text = WrapWords(SizeSentence(notice, gridWidth, window), width);
  text.emplace_back();
  for (std::string& line : WrapWords(kKeysSentence, width)) text.push_back(std::move(line));
  // Three lines in a height of 24 start at row 10; text taller than the area starts at row 0 and
  // loses its last lines.
  const int firstLine = std::max(0, (area.height - static_cast<int>(text.size())) / 2);
  std::vector<std::string> rows;
  for (int y = 0; y < area.height; ++y) {
    std::string row(width, ' ');
    const size_t index = static_cast<size_t>(y - firstLine);
    if (y >= firstLine && index < text.size()) {
      const std::string& words = text[index];
      // Wrapping to this same width keeps words.size() within it, so the unsigned subtraction
      // cannot wrap round.
      row.replace((width - words.size()) / 2, words.size(), words);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quelt
