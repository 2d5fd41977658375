// The size notice: its text, wrapped between words and centred in the window.
#include "platform/terminal/size_notice.h"

#include <algorithm>
#include <utility>

namespace quelt {

bool WindowTooSmall(int gridWidth, int windowWidth, int windowHeight) {
  return windowHeight < kNeededRows || windowWidth < gridWidth;
}

std::vector<std::string> WrapWords(const std::string& text, size_t width) {
  width = std::max<size_t>(width, 1);
  std::vector<std::string> lines;
  std::string line;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    std::string word = text.substr(start, end - start);
    start = end + 1;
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

std::vector<std::string> SizeNotice(int gridWidth, int windowWidth, int windowHeight) {
  const std::string notice = "QUELT needs a window of at least " + std::to_string(gridWidth) + "x" +
                             std::to_string(kNeededRows) + "; this one is " + std::to_string(windowWidth) + "x" +
                             std::to_string(windowHeight) + ".";
  const size_t width = static_cast<size_t>(std::max(windowWidth, 1));
  const std::vector<std::string> text = WrapWords(notice, width);
  const int firstLine = std::max(0, (windowHeight - static_cast<int>(text.size())) / 2);
  std::vector<std::string> rows;
  for (int y = 0; y < windowHeight; ++y) {
    std::string row(width, ' ');
    const size_t index = static_cast<size_t>(y - firstLine);
    if (y >= firstLine && index < text.size()) {
      const std::string& words = text[index];
      row.replace((width - words.size()) / 2, words.size(), words);
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace quelt
