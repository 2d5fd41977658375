// The start-up file's reader: line by line through the file services, each
// line judged by its first two characters; item lines give up to three
// fields, one for each display kind.
#include "driver/startup_file_reader.h"

#include <optional>
#include <string>
#include <string_view>

#include "driver/startup_file.h"
#include "shared/number_conversion.h"

namespace quelt {

namespace {

constexpr int16_t kLowestAttribute = 1;
constexpr int16_t kHighestAttribute = 255;

// The value of one field when it is an attribute (1..255), else 0: anything
// else that fits 16 bits changes nothing.
int16_t AttributeValue(std::string_view text) {
  const ConvertedNumber number = ConvertNumber(text);
  const std::optional<int16_t> rounded = number.overflow ? std::nullopt : RoundToInteger(number.value);
  if (!rounded) RaiseError(message::kOverflow, StartupFilePlace(kConvertField));
  return *rounded >= kLowestAttribute && *rounded <= kHighestAttribute ? *rounded : 0;
}

// "&" letter, then up to three fields separated by commas; a line that ends
// early leaves the remaining kinds as they are, and a fourth field is ignored.
void ReadItemLine(std::string_view line, AttributeTable& table) {
  const int item = static_cast<unsigned char>(line[1]) - '@';
  if (item < 1 || item > kItems) return;
  std::string_view rest = line.substr(2);
  for (int kind = 1; kind <= kKinds; ++kind) {
    const size_t start = rest.find_first_not_of(' ');
    if (start == std::string_view::npos) return;
    rest.remove_prefix(start);
    const size_t comma = rest.find(',');
    const int16_t value = AttributeValue(rest.substr(0, comma));
    if (value != 0) table.at(kind, item) = value;
    if (comma == std::string_view::npos) return;
    rest.remove_prefix(comma + 1);
  }
}

void ReadOneLine(std::string_view line, RunState& state) {
  if (line.size() < 2) return;
  if (line.starts_with("%E")) {
    state.EditDefault = false;
    return;
  }
  if (line[0] == '&') ReadItemLine(line, state.CurrentAttributes);
}

}  // namespace

void ReadStartupFile(FileServices& files, RunState& state) {
  AtStep(kOpenForReading, [&] { files.OpenInput(kStartupFileNumber, kStartupFileName); });
  while (!AtStep(kReadLine, [&] { return files.AtEnd(kStartupFileNumber); })) {
    const std::string line = AtStep(kReadLine, [&] { return files.ReadLine(kStartupFileNumber); });
    // A field that overflows raises here, outside the reading step.
    ReadOneLine(line, state);
  }
  AtStep(kCloseAfterReading, [&] { files.CloseFile(kStartupFileNumber); });
}

}  // namespace quelt
