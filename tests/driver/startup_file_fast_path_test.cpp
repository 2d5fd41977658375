// The start-up file reader's fast paths against plain reading: generated
// inputs (fixed seed) are read once line by line through AtEnd and ReadLine
// with every field converted in full, and once by the program's reader, and
// the lines (through NextLine, and through PlainLine with NextLine), the
// tables, REPLACE flag and error stop must agree.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "driver/defaults.h"
#include "driver/number_conversion.h"
#include "driver/startup_file.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

constexpr size_t kBlock = 64 * 1024;  // the read buffer of the file services

// Makes start-up files that mix the writer's plain item lines with every
// form that must leave the fast paths: other field forms, odd line ends,
// NULs, the 1Ah mark, lines around 255 characters and CRs at block ends.
class InputMaker {
 public:
  std::string Input() {
    const bool large = Pick(8) == 0;
    stopAllowed_ = Pick(3) == 0;  // the others are read to their end
    std::string bytes;
    const size_t size = large ? 2 * kBlock + Pick(kBlock) : Pick(3000);
    while (bytes.size() < size) {
      if (large && PastBoundaryWithin(bytes, 300)) AddLineEndingAtBoundary(bytes);
      bytes += Line();
      bytes += End();
    }
    if (Pick(15) == 0) bytes.insert(Pick(bytes.size() + 1), 1, '\x1A');
    return bytes;
  }

 private:
  size_t Pick(size_t count) { return random_() % count; }

  std::string Field() {
    static const std::vector<std::string> kOdd = {
        "",     " 12",  "12 ",  "1 5",  "007",   "0255", "0",     "256",  "999",  "1000",  "1.5",  "254.5",
        "2E2",  "1D2",  "5e-1", "&HFF", "&hff",  "&O17", "&17",   "&HFFFF", "-3", "+9",  "abc",  ".5",
        "1..2", "\t7",  "3,",   "e",    "&",     "00001", "99.49"};
    static const std::vector<std::string> kOverflow = {"4E4", "&H10000", "1E39", "32767.5"};
    if (stopAllowed_ && Pick(300) == 0) return kOverflow[Pick(kOverflow.size())];
    if (Pick(4) == 0) return kOdd[Pick(kOdd.size())];
    return std::to_string(Pick(Pick(2) ? 256 : 1000));
  }

  std::string ItemLine() {
    static const std::string kLetters = "ABCDEFGHABCDEFGHI@c";
    std::string line = "&";
    line += kLetters[Pick(kLetters.size())];
    if (Pick(5) != 0) line += std::string(1 + Pick(2) * Pick(3), ' ');
    const size_t fields = Pick(6) == 0 ? Pick(5) : 3;
    for (size_t i = 0; i < fields; ++i) line += (i ? "," : "") + Field();
    return line;
  }

  std::string Line() {
    switch (Pick(20)) {
      case 0: return Pick(3) ? "%E" : "%e";
      case 1: return "%C";
      case 2: return Pick(2) ? "" : "x";
      case 3: {  // a line of 253..257 characters, blanks or digits after the fields
        std::string line = ItemLine();
        const size_t length = 253 + Pick(5);
        line.resize(std::max(line.size(), length), stopAllowed_ && Pick(2) ? '7' : ' ');
        return line;
      }
      case 4: {  // a NUL somewhere in the line
        std::string line = ItemLine();
        line.insert(Pick(line.size() + 1), 1, '\0');
        return line;
      }
      case 5: {  // other control bytes and high bytes, which are plain text
        static const std::string kPlainOdd = "\t\x01\x0b\x0c\x1b\x1f\x20\x7f\x80\x8d\x9a\xa0\xff";
        std::string line = ItemLine();
        for (size_t i = 1 + Pick(3); i > 0; --i) {
          line.insert(Pick(line.size() + 1), 1, kPlainOdd[Pick(kPlainOdd.size())]);
        }
        return line;
      }
      default: return ItemLine();
    }
  }

  std::string End() {
    static const std::vector<std::string> kEnds = {"\r", "\n", "\n\r", "\r\n\r\n", std::string("\r\0\n", 3),
                                                   "\r\r\n", "\n\n\r\n"};
    return Pick(6) == 0 ? kEnds[Pick(kEnds.size())] : "\r\n";
  }

  // True when the next block end is less than `distance` bytes ahead.
  static bool PastBoundaryWithin(const std::string& bytes, size_t distance) {
    const size_t next = (bytes.size() / kBlock + 1) * kBlock;
    return next - bytes.size() < distance;
  }

  // A plain item line whose CR falls on the last byte of a block, one before
  // it or just after it; its LF, if any, is in the next block. Either padded
  // with blanks, or in the writer's own form after a filler line.
  void AddLineEndingAtBoundary(std::string& bytes) {
    const size_t boundary = (bytes.size() / kBlock + 1) * kBlock;
    const size_t crAt = boundary - 2 + Pick(3);
    std::string line = Pick(2) ? "&C 15,15,31" : "&H 255,255,255";
    if (bytes.size() + line.size() + 2 > crAt) return;  // no room: the next block end gets it
    if (Pick(2)) {
      bytes += std::string(crAt - bytes.size() - line.size() - 2, 'x') + "\r\n";
    } else {
      line.resize(crAt - bytes.size(), ' ');
    }
    bytes += line;
    bytes += Pick(4) ? "\r\n" : "\r";
  }

  std::mt19937 random_{20261222};
  bool stopAllowed_ = false;  // an overflowing field may come
};

struct Outcome {
  std::vector<std::string> lines;
  std::vector<std::string> walkedLines;  // PlainLine, then NextLine for the rest
  AttributeTable attributes;
  bool editDefault = true;
  std::string error;
  std::string detail;
};

// The field and line rules as the reader had them before its fast paths.
void ApplyLine(const std::string& line, RunState& state) {
  if (line.size() < 2) return;
  if (line.compare(0, 2, "%E") == 0) {
    state.EditDefault = false;
    return;
  }
  if (line[0] != '&') return;
  const int item = static_cast<unsigned char>(line[1]) - '@';
  if (item < 1 || item > kItems) return;
  size_t first = 2;
  for (int kind = 1; kind <= kKinds; ++kind) {
    first = std::min(line.find_first_not_of(' ', first), line.size());
    if (first == line.size()) return;
    const size_t comma = std::min(line.find(',', first), line.size());
    const ConvertedNumber number = ConvertNumber(std::string_view(line).substr(first, comma - first));
    const std::optional<int16_t> value = number.overflow ? std::nullopt : RoundToInteger(number.value);
    if (!value) throw ErrorStop{std::string(message::kOverflow), {}, ""};
    if (*value >= 1 && *value <= 255) state.CurrentAttributes.at(kind, item) = *value;
    if (comma == line.size()) return;
    first = comma + 1;
  }
}

Outcome ReadPlainly(const ScratchDirectory& dir) {
  PosixFileSystem fileSystem{dir.path().c_str()};
  ScriptedMachine machine;
  FileServices files{fileSystem, machine};
  RunState state;
  FillBuiltinAttributes(state);
  Outcome outcome;
  try {
    files.OpenInput(1, kStartupFileName);
    while (!files.AtEnd(1)) {
      outcome.lines.push_back(files.ReadLine(1));
      ApplyLine(outcome.lines.back(), state);
    }
  } catch (const ErrorStop& stop) {
    outcome.error = stop.message;
    outcome.detail = stop.detail;
  }
  outcome.attributes = state.CurrentAttributes;
  outcome.editDefault = state.EditDefault;
  return outcome;
}

Outcome ReadByProgram(const ScratchDirectory& dir) {
  Outcome outcome;
  {
    PosixFileSystem fileSystem{dir.path().c_str()};
    ScriptedMachine machine;
    FileServices files{fileSystem, machine};
    files.OpenInput(1, kStartupFileName);
    for (std::string_view line; files.NextLine(1, line);) outcome.lines.emplace_back(line);
  }
  {
    PosixFileSystem fileSystem{dir.path().c_str()};
    ScriptedMachine machine;
    FileServices files{fileSystem, machine};
    files.OpenInput(1, kStartupFileName);
    // Every plain line of each buffer through PlainLine, then NextLine.
    const auto keep = [&](const uint8_t* data, size_t size, size_t& at) {
      std::string_view text;
      while (const size_t length = FileServices::PlainLine(data + at, size - at, text)) {
        at += length;
        outcome.walkedLines.emplace_back(text);
      }
    };
    for (std::string_view line;;) {
      files.TakePlainLines(1, keep);
      if (!files.NextLine(1, line)) break;
      outcome.walkedLines.emplace_back(line);
    }
  }
  PosixFileSystem fileSystem{dir.path().c_str()};
  ScriptedMachine machine;
  Run run{machine, fileSystem};
  FillBuiltinAttributes(run.state);
  try {
    ReadStartupFile(run);
  } catch (const ErrorStop& stop) {
    outcome.error = stop.message;
    outcome.detail = stop.detail;
  }
  outcome.attributes = run.state.CurrentAttributes;
  outcome.editDefault = run.state.EditDefault;
  return outcome;
}

// The lines are compared in full only when the data has no error stop, since
// the plain reading stops at it; NextLine itself never converts.
void ExpectSameReading(const std::string& bytes) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, bytes);
  const Outcome plain = ReadPlainly(dir);
  const Outcome fast = ReadByProgram(dir);
  EXPECT_EQ(fast.error, plain.error);
  EXPECT_EQ(fast.detail, plain.detail);
  EXPECT_EQ(fast.attributes, plain.attributes);
  EXPECT_EQ(fast.editDefault, plain.editDefault);
  for (const std::vector<std::string>* lines : {&fast.lines, &fast.walkedLines}) {
    if (plain.error.empty()) {
      EXPECT_EQ(*lines, plain.lines);
    } else {
      ASSERT_GE(lines->size(), plain.lines.size());
      EXPECT_TRUE(std::equal(plain.lines.begin(), plain.lines.end(), lines->begin()));
    }
  }
}

TEST(StartupFileFastPath, GeneratedInputsReadAsPlainReadingReadsThem) {
  InputMaker maker;
  int stopped = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string bytes = maker.Input();
    SCOPED_TRACE("input " + std::to_string(i) + ", " + std::to_string(bytes.size()) + " bytes");
    ExpectSameReading(bytes);
    if (HasFailure()) return;  // one input's differences are enough to read
    ScratchDirectory dir;
    dir.Write(kStartupFileName, bytes);
    stopped += ReadPlainly(dir).error.empty() ? 0 : 1;
  }
  // The mix must reach both endings, or half the comparison is idle.
  EXPECT_GT(stopped, 0);
  EXPECT_LT(stopped, 200);
}

// The block ends one by one: a CR as the last byte of a block with its LF
// first in the next, the CR first in the next block, a 255-character run
// ending there, an LF just before the end with the CR after it, and a
// NUL or 1Ah at the end of a block.
TEST(StartupFileFastPath, LinesAcrossTheReadBufferEnd) {
  const std::string plainLine = "&C 15,15,31\r\n";
  struct Case {
    const char* name;
    std::string atEnd;  // placed so that its last byte is the block's last
    std::string after;
  };
  const std::vector<Case> cases = {
      {"CR last, LF next", "&D 1,2,3\r", "\n&E 4\r\n"},
      {"CR last, no LF", "&D 1,2,3\r", "&E 4\r\n"},
      {"CR LF end the block", "&D 1,2,3\r\n", "&E 4\r\n"},
      {"CR first in the next block", "&D 1,2,3", "\r\n&E 4\r\n"},
      {"LF last, CR next stays", "&D 1,2\n", "\r3\r\n&E 4\r\n"},
      {"NUL last", std::string("&D 1,2\0", 7), "3\r\n&E 4\r\n"},
      {"1Ah last", "&D 1\x1A", "\r\n&E 4\r\n"},
      {"255 characters end at the block", "&D 9" + std::string(251, ' '), "\r\n&E 4\r\n"},
      {"254 characters and CR", "&D 9" + std::string(250, ' ') + "\r", "\n&E 4\r\n"},
      {"a field split by the block end", "&D 2", "5,7\r\n&E 4\r\n"},
  };
  for (const Case& c : cases) {
    for (const size_t block : {size_t{1}, size_t{2}}) {
      SCOPED_TRACE(std::string(c.name) + ", block " + std::to_string(block));
      std::string bytes;
      const size_t end = block * kBlock - c.atEnd.size();
      while (bytes.size() + plainLine.size() + 2 <= end) bytes += plainLine;
      bytes += std::string(end - 2 - bytes.size(), ' ') + "\r\n";  // blanks up to the spot
      ASSERT_EQ(bytes.size(), end);
      bytes += c.atEnd + c.after + plainLine;
      ExpectSameReading(bytes);
    }
  }
}

}  // namespace
}  // namespace quelt
