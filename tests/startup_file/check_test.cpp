// quelt --check: what it says of each kind of line, its exit status, that
// its table is what a run over the same file starts with, that each line is
// told while the file is still being read, and what reaches the streams.
#include "startup_file/check.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "startup_file/json_report.h"
#include "startup_file/reader.h"
#include "startup_file/text_report.h"
#include "tests/screens/editor_run.h"
#include "tests/support/faulty_file_system.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

// What the check printed on each stream, as the user sees it.
struct CheckReport {
  int status = 0;
  std::string text;
  std::string error;
};

// A stream held in memory.
class MemoryStream {
 public:
  MemoryStream() : stream_(::open_memstream(&data_, &size_)) {}
  ~MemoryStream() {
    if (stream_) std::fclose(stream_);
    std::free(data_);
  }
  MemoryStream(const MemoryStream&) = delete;
  MemoryStream& operator=(const MemoryStream&) = delete;
  std::FILE* stream() { return stream_; }
  std::string Text() {
    std::fflush(stream_);
    return std::string(data_, size_);
  }

 private:
  char* data_ = nullptr;
  size_t size_ = 0;
  std::FILE* stream_;
};

CheckReport CheckIn(FileSystem& fileSystem, const std::string& name, const std::string& shown) {
  MemoryStream out, error;
  StreamReportSink sink(out.stream(), error.stream());
  CheckReport report;
  report.status = CheckStartupFile(fileSystem, name, shown, sink);
  EXPECT_EQ(sink.Finish(), 0);
  report.text = out.Text();
  report.error = error.Text();
  return report;
}

CheckReport CheckBytes(const std::string& bytes, const std::string& name = "KORVANE.INI") {
  ScratchDirectory dir;
  dir.Write(name, bytes);
  PosixFileSystem fileSystem(dir.path().c_str());
  return CheckIn(fileSystem, name, name);
}

// The verdict printed under the line numbered `number`.
std::string VerdictOf(const std::string& text, int number) {
  std::istringstream lines(text);
  char head[16];
  std::snprintf(head, sizeof head, "%6d  ", number);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(head, 0) != 0) continue;
    std::string verdict;
    std::getline(lines, verdict);
    return verdict.substr(8);
  }
  return "(no line " + std::to_string(number) + ")";
}

TEST(StartupFileCheck, SaysWhatTheReaderMadeOfEachLine) {
  const std::string longLine = "&A 9" + std::string(260, ' ');
  const std::string bytes = "KORVANE Start-up file created/revised 12-22-2026\r\n%E\r\n&C 15,15,31\r\n&D ,300\n&c 1\r\n"
                            "; \x1b[31m\r\nx\r\n&E 1,2,3,4\r\n" + longLine + "\r\n&F 7\x1a&G 1,1,1\r\n";
  const CheckReport report = CheckBytes(bytes);
  EXPECT_EQ(report.status, 0);
  EXPECT_EQ(report.error, "");
  const std::pair<int, std::string> verdicts[] = {
      {1, "header, ignored"},
      {2, "edit mode: the command window starts in REPLACE"},
      {3, "item C (Cmd window: frame): adapter 15; single-colour 15; multi-colour 31"},
      {4, "item D (Cmd window: interior): adapter field empty, kept; single-colour 300 is outside 1-255, kept; "
          "multi-colour not given, kept"},
      {5, "ignored: \"&\" and a letter other than A-H"},
      {6, "ignored: not an item line or %E"},
      {7, "ignored: shorter than two characters"},
      {8, "item E (Main screen: menu): adapter 1; single-colour 2; multi-colour 3; further fields ignored"},
      {9, "item A (Display utility: screen): adapter 9; single-colour not given, kept; multi-colour not given, kept "
          "(cut at 255 characters: the rest of the line is read as a line of its own)"},
  };
  for (const auto& [number, verdict] : verdicts) EXPECT_EQ(VerdictOf(report.text, number), verdict) << number;
  // Control bytes of the file never reach the terminal.
  EXPECT_NE(report.text.find("; \\x1B[31m\n"), std::string::npos);
  EXPECT_EQ(report.text.find('\x1b'), std::string::npos);
  const size_t mark = bytes.find('\x1a');
  EXPECT_NE(report.text.find("end-of-file mark (1Ah) at byte " + std::to_string(mark) + ": the " +
                             std::to_string(bytes.size() - mark - 1) + " bytes after it are not read"),
            std::string::npos);
  EXPECT_EQ(VerdictOf(report.text, 10), "item F (Message stripe): adapter 7; single-colour not given, kept; "
                                        "multi-colour not given, kept");
  EXPECT_NE(report.text.find("Edit mode: REPLACE"), std::string::npos);
}

TEST(StartupFileCheck, StatusAndMessageForFilesThatStopARunOrCannotBeRead) {
  const CheckReport overflow = CheckBytes("&B 1,2\r\n&A 99999,7,7\r\n");
  EXPECT_EQ(overflow.status, 1);
  EXPECT_EQ(overflow.error, "quelt: Overflow at address 0012:0003\nquelt: KORVANE.INI, line 2: &A 99999,7,7\n");
  EXPECT_NE(overflow.text.find("     2  &A 99999,7,7\n        Overflow:"), std::string::npos);
  EXPECT_EQ(overflow.text.find("Edit mode"), std::string::npos);

  ScratchDirectory dir;
  ::mkdir((dir / "SUB").c_str(), 0755);
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0644), 0);
  ASSERT_EQ(::symlink("/dev/null", (dir / "DEV").c_str()), 0);
  PosixFileSystem fileSystem(dir.path().c_str());
  // Neither the FIFO nor the device is ever opened: a FIFO would block.
  const std::pair<std::string, std::string> unreadable[] = {
      {"KORVANE.INI", "quelt: File not found at address 0012:0001\nquelt: KORVANE.INI: No such file or directory\n"},
      {"SUB", "quelt: File not found at address 0012:0001\nquelt: SUB: a directory, not an ordinary file\n"},
      {"FIFO", "quelt: File not found at address 0012:0001\nquelt: FIFO: a FIFO, not an ordinary file\n"},
      {"DEV", "quelt: File not found at address 0012:0001\nquelt: DEV -> /dev/null: a device, not an ordinary file\n"},
  };
  for (const auto& [name, error] : unreadable) {
    const CheckReport report = CheckIn(fileSystem, name, name);
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.error, error);
    EXPECT_EQ(report.text, "");
  }

  // A file given by its path is named by that path, as among many files a
  // bare name would name none of them.
  const CheckReport byPath = CheckIn(fileSystem, "SUB", "site/north/SUB");
  EXPECT_EQ(byPath.error, "quelt: File not found at address 0012:0001\nquelt: site/north/SUB: a directory, not an ordinary file\n");
}

// The table's 24 values and the edit mode, read back from the report.
struct Table {
  AttributeTable attributes;
  bool editDefault = true;
};

Table ParseTable(const std::string& text) {
  Table table;
  std::istringstream lines(text.substr(text.find("Screen element")));
  std::string line;
  std::getline(lines, line);
  for (int item = 1; item <= kItems; ++item) {
    std::getline(lines, line);
    std::istringstream values(line.substr(29));
    for (const DisplayKind kind : kDisplayKinds) values >> table.attributes.at(kind, item);
  }
  std::getline(lines, line);
  table.editDefault = line == "Edit mode: INSERT";
  return table;
}

TEST(StartupFileCheck, ItsTableIsWhatARunStartsWith) {
  const std::string files[] = {
      "",
      "%E\r\n&A 1,2,3\r\n&H 255,255,255\r\n",
      "&C 15,15,31\n&C ,7\n&D 0.5,7.5,&H1F\r\n%e\r\n",
  };
  for (const std::string& bytes : files) {
    const Table checked = ParseTable(CheckBytes(bytes).text);
    testing::EditorRun run(DisplayKind::kMultiColourMonitor, bytes);
    ASSERT_EQ(run.Go({keys::Esc}).status, 0);
    EXPECT_EQ(checked.attributes, run.run->state.currentAttributes) << bytes;
    EXPECT_EQ(checked.editDefault, run.run->state.editMode == EditMode::kInsert) << bytes;
  }
}


// The report a reader of the file gets line by line, and what the reader
// has read of the file when each line is told.
struct WatchingSink : ReportSink {
  explicit WatchingSink(const testing::FaultyFileSystem& fileSystem) : fileSystem(fileSystem) {}
  void Out(std::string_view line) override {
    size_t reads = 0;
    for (const auto& call : fileSystem.calls()) reads += call.call == testing::FsCall::Read;
    readsAtLine.push_back(reads);
    lines.emplace_back(line);
  }
  void Error(std::string_view line) override { errors.emplace_back(line); }

  const testing::FaultyFileSystem& fileSystem;
  std::vector<size_t> readsAtLine;
  std::vector<std::string> lines;
  std::vector<std::string> errors;
};

TEST(StartupFileCheck, EachLineIsToldBeforeTheNextPartOfTheFileIsRead) {
  // Bare line ends, the costliest file to report: many reads of the file,
  // and each line must be told before the read after it.
  ScratchDirectory dir;
  const std::string bytes(kLargestStartupFile, '\n');
  dir.Write("KORVANE.INI", bytes);
  testing::FaultyFileSystem fileSystem(dir.path().c_str());
  WatchingSink sink(fileSystem);
  ASSERT_EQ(CheckStartupFile(fileSystem, "KORVANE.INI", "KORVANE.INI", sink), 0);
  ASSERT_EQ(sink.lines.size(), 1 + 2 * bytes.size() + 11);
  EXPECT_EQ(sink.lines[1], "     1  ");
  EXPECT_EQ(sink.lines[2], "        ignored: shorter than two characters");
  // The first line is told after the first read, not after the last.
  EXPECT_EQ(sink.readsAtLine[1], 1u);
  EXPECT_GT(sink.readsAtLine[sink.lines.size() - 1], 16u);
}

TEST(StartupFileCheck, AFileLargerThanAStartUpFileCanBeIsRefusedAsARunRefusesIt) {
  const CheckReport largest = CheckBytes(std::string(kLargestStartupFile - 2, 'x') + "\r\n");
  EXPECT_EQ(largest.status, 0);
  EXPECT_EQ(largest.error, "");
  const CheckReport larger = CheckBytes(std::string(kLargestStartupFile - 1, 'x') + "\r\n");
  EXPECT_EQ(larger.status, 1);
  EXPECT_EQ(larger.text, "KORVANE.INI\n");
  EXPECT_EQ(larger.error, "quelt: Input past end at address 0012:0001\n"
                          "quelt: KORVANE.INI: 1048577 bytes, larger than the 1 MiB a start-up file may have; not read\n");
}

// Bytes of the file, of its name and of a line that overflows never reach a
// stream as they are.
TEST(StartupFileCheck, NoByteFromOutsideReachesTheStreamsAsItIs) {
  const std::string hostile = "\x1b]2;pwned\x07\x9b" "31m\xff\xc3";
  ScratchDirectory dir;
  const std::string name = "odd" + hostile + ".ini";
  dir.Write(name, "; " + hostile + "\r\n&A 99999 " + hostile + "\r\n");
  PosixFileSystem fileSystem(dir.path().c_str());
  const CheckReport report = CheckIn(fileSystem, name, "dir/" + name);
  EXPECT_EQ(report.status, 1);
  const std::string shown = "\\x1B]2;pwned\\x07\\x9B31m\\xFF\\xC3";
  EXPECT_EQ(report.text.substr(0, report.text.find('\n')), "dir/odd" + shown + ".ini");
  EXPECT_NE(report.text.find("     1  ; " + shown + "\n"), std::string::npos);
  EXPECT_EQ(report.error, "quelt: Overflow at address 0012:0003\nquelt: dir/odd" + shown + ".ini, line 2: &A 99999 " + shown + "\n");
  for (const std::string& stream : {report.text, report.error}) {
    for (const char ch : stream) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7f)) << static_cast<int>(ch);
  }
}

}  // namespace
}  // namespace quelt

namespace quelt {
namespace {

// Standard output on a full disk: the text and the JSON report still read
// every file and say each error on standard error, and the first failed
// write's errno comes back for the exit status.
TEST(StartupFileCheck, AFailedWriteOfTheReportIsKeptForTheStatus) {
  std::FILE* full = std::fopen("/dev/full", "w");
  if (full == nullptr) GTEST_SKIP() << "no /dev/full";
  ScratchDirectory dir;
  dir.Write("A.INI", std::string(20000, ';') + "\r\n&A 1\r\n");
  dir.Write("B.INI", "&A 99999\r\n");
  PosixFileSystem fileSystem(dir.path().c_str());
  const auto checkBoth = [&](quelt::CheckReport& report) {
    EXPECT_EQ(CheckStartupFile(fileSystem, "A.INI", "A.INI", report), 0);
    EXPECT_EQ(CheckStartupFile(fileSystem, "B.INI", "B.INI", report), 1);
  };
  {
    MemoryStream error;
    StreamReportSink sink(full, error.stream());
    TextCheckReport report(sink, true);
    checkBoth(report);
    EXPECT_EQ(sink.Finish(), ENOSPC);
    EXPECT_EQ(sink.Finish(), ENOSPC);  // kept, not reset by a later flush
    EXPECT_NE(error.Text().find("quelt: Overflow at address"), std::string::npos);
  }
  {
    MemoryStream error;
    JsonCheckReport report(full, error.stream());
    checkBoth(report);
    EXPECT_EQ(report.Finish(), ENOSPC);
    EXPECT_NE(error.Text().find("quelt: Overflow at address"), std::string::npos);
  }
  std::fclose(full);
}

// In colour, each value of the table is framed by its kind's rendition and
// the normal one, and the row's text is otherwise the same; without, the
// report is byte for byte the plain one.
TEST(StartupFileCheck, InColourEachValueIsShownInItsOwnRendition) {
  ScratchDirectory dir;
  dir.Write("KORVANE.INI", "&C 15,120,31\r\n; \x1b[2J\r\n");
  PosixFileSystem fileSystem(dir.path().c_str());
  const auto report = [&](bool colour) {
    MemoryStream out, error;
    StreamReportSink sink(out.stream(), error.stream(), colour);
    EXPECT_EQ(CheckStartupFile(fileSystem, "KORVANE.INI", "KORVANE.INI", sink), 0);
    EXPECT_EQ(sink.Finish(), 0);
    return out.Text();
  };
  const std::string plain = CheckIn(fileSystem, "KORVANE.INI", "KORVANE.INI").text;
  EXPECT_EQ(report(false), plain);
  const std::string coloured = report(true);
  const std::string rows[] = {
      "C Cmd window: frame               \x1b[0;1m15\x1b[0m     \x1b[0;1;7m120\x1b[0m   "
      "\x1b[0;97;44m31 = 15 on 1\x1b[0m\n",
      "G Col headings stripe              \x1b[0;4m1\x1b[0m       \x1b[0m7\x1b[0m  "
      "\x1b[0;30;47m112 =  0 on 7\x1b[0m\n",
  };
  for (const std::string& row : rows) EXPECT_NE(coloured.find(row), std::string::npos) << row;
  // The file's own escape is still escaped; the only escapes are the
  // renditions, and without them the report is the plain one.
  EXPECT_NE(coloured.find("; \\x1B[2J\n"), std::string::npos);
  std::string stripped;
  for (size_t at = 0; at < coloured.size();) {
    if (coloured[at] == '\x1b') {
      at = coloured.find('m', at) + 1;
      continue;
    }
    stripped += coloured[at++];
  }
  EXPECT_EQ(stripped, plain);
}

}  // namespace
}  // namespace quelt
