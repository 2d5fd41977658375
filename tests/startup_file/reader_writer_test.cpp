// The start-up file's reader on small byte fixtures, the writer's exact bytes,
// and a write read back.
#include "driver/endings.h"
#include "startup_file/common.h"
#include "startup_file/reader.h"
#include "startup_file/writer.h"

#include <gtest/gtest.h>

#include "shared/defaults.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

// Runs the start-up file's reader and writer against real files in a scratch directory and
// compares whole results: the attribute table, the edit mode, the observer's reports, the error
// text and the bytes on disk. Reader tests mostly go through ReadFileBytes, which writes a
// fixture, reads it into a fresh run and copies out what the run then holds. Writer tests change a
// run's state and end the run as F10 does. The last two tests join both sides: one reads a written
// file into a second run, the other makes one file system call fail and checks the address
// reported. A table must be filled with the built-in values before a read or a write, since the
// reader overlays them and the writer puts out only items that differ.
const std::string kHeaderLine = "KORVANE Start-up file created/revised 12-22-2026\r\n";

// One cell that differs from the built-in table.
struct Cell {
  // The number is cast straight to DisplayKind, so 1 is the monochrome adapter, 2 the
  // single-colour monitor and 3 the multi-colour monitor.
  int kind;  // 1..3, as the file orders the fields
  int item;
  int16_t value;
};

// Gives the whole expected table, not only the listed cells. Comparing against it also catches a
// reader that changes a cell it should have left alone, so a case must list each cell that ends up
// different.
AttributeTable BuiltinWith(const std::vector<Cell>& cells) {
  RunState state;
  FillBuiltinAttributes(state);
  for (const Cell& cell : cells) state.currentAttributes.at(static_cast<DisplayKind>(cell.kind), cell.item) = cell.value;
  return state.currentAttributes;
}

// A run over a scratch directory, with the built-in tables in place.
struct StartupRun {
  StartupRun() { FillBuiltinAttributes(run.state); }

  // Members are built in this order and destroyed in reverse: the file system needs the
  // directory's path, and the run needs the machine and the file system. Moving `run` up would
  // hand it objects not yet constructed.
  ScratchDirectory dir;
  PosixFileSystem fileSystem{dir.path().c_str()};
  ScriptedMachine machine;
  Run run{machine, fileSystem};
};

// Each report as "number[+cut] kind item fields", e.g. "3 item 3 s9 e o0 -".
struct ReportLog : StartupFileObserver {
  void LineRead(const LineReport& report) override {
    // Indexed by the numeric value of LineKind, so the names must stay in the enum's order; kFates
    // below depends on FieldFate in the same way.
    static constexpr const char* kKindNames[] = {"header", "edit", "item", "short", "letter", "other"};
    std::string text = std::to_string(report.place.number) + (report.place.cut ? "+cut " : " ") +
                       kKindNames[static_cast<int>(report.kind)];
    if (report.kind == LineKind::kItem) {
      text += " " + std::to_string(report.item);
      for (const FieldReport& field : report.fields) {
        static constexpr const char* kFates[] = {"-", "s", "e", "o"};
        text += std::string(" ") + kFates[static_cast<int>(field.fate)];
        // Only stored and out-of-range fields carry a number. "&C 9,,0" becomes "s9 e o0": 9
        // stored, an empty field, and 0 refused; "-" stands for a field the line ended before.
        if (field.fate == FieldFate::kStored || field.fate == FieldFate::kOutOfRange) text += std::to_string(field.value);
      }
      // The plus sign marks a line with more than three fields, as "&E 1,2,3,4" gives "s1 s2 s3
      // +".
      if (report.moreFields) text += " +";
    }
    lines.push_back(text);
  }
  std::vector<std::string> lines;
};

struct ReadResult {
  AttributeTable attributes;
  // True stands for INSERT, false for REPLACE.
  bool editDefault = true;
  DisplayKind displayKind = DisplayKind::kSingleColourMonitor;
  std::string error;   // the error stop's message, if any
  std::string detail;  // and its second line
  std::vector<std::string> reports;
};

// An error stop is caught here and the state is copied out afterwards, so a case can check both
// the message and what was stored before the stop: "&C 9,1E39" gives Overflow and still leaves 9
// in the first field.
ReadResult ReadFileBytes(const std::string& bytes) {
  StartupRun startup;
  startup.dir.Write(kStartupFileName, bytes);
  startup.run.state.startupFileFound = true;
  ReadResult result;
  ReportLog log;
  try {
    ReadStartupFile(startup.run.files, startup.run.state, &log);
  } catch (const ErrorStop& stop) {
    result.error = stop.message();
    result.detail = stop.detail;
    // Checked for each fixture that stops, so an error stop raised under another module's address
    // fails the test even when its message is right.
    EXPECT_EQ(stop.place.module, 0x0012);
  }
  result.reports = log.lines;
  result.attributes = startup.run.state.currentAttributes;
  result.editDefault = startup.run.state.editMode == EditMode::kInsert;
  result.displayKind = startup.run.state.displayKind;
  return result;
}

TEST(StartupFileReader, OverlaysTheBuiltinTableLineByLine) {
  // 255 characters come as one piece, the 45 after them as the next line.
  const std::string longLine = "&A 9" + std::string(251, ' ') + "&B 11,12" + std::string(37, ' ');
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Cell> cells;
    bool editDefault = true;
    std::string error = "";
  };
  // Range is judged after rounding: 0.5 becomes 1 and is stored, 254.5 becomes 255 and is stored,
  // 255.5 becomes 256 and is ignored. Values outside 1..255 leave the cell as it was, whereas a
  // value beyond 16 bits, such as 4E4 = 40000, stops the run. In the NUL case the literal is split
  // before "2" because "\02" would be a single octal escape, and the length 9 is given because the
  // string would otherwise end at its first NUL.
  const std::vector<Case> cases = {
      {"header only", kHeaderLine + "\x1A", {}},
      {"empty file", "", {}},
      {"%E gives REPLACE", "%E\r\n", {}, false},
      {"%E with more after it", "%Exyz\r\n", {}, false},
      {"%e is not it", "%e\r\n", {}},
      {"%E twice", "%E\r\n%E\r\n", {}, false},
      {"%C is not read", "%C\r\n", {}},
      {"blank after the letter", "&C 1,2,3\r\n", {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}}},
      {"no blank after the letter", "&C1,2,3\r\n", {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}}},
      {"blanks before every field", "&C   1,  2,   3\r\n", {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}}},
      {"first and last items", "&A 1,2,3\r\n&H 4,5,6\r\n", {{1, 1, 1}, {2, 1, 2}, {3, 1, 3}, {1, 8, 4}, {2, 8, 5}, {3, 8, 6}}},
      {"one field", "&C 9\r\n", {{1, 3, 9}}},
      {"two fields", "&C 9,10\r\n", {{1, 3, 9}, {2, 3, 10}}},
      {"letter alone", "&C\r\n&D \r\n", {}},
      {"empty first field", "&C ,7,8\r\n", {{2, 3, 7}, {3, 3, 8}}},
      {"0, 256 and 300 are no attributes", "&C 0,256,300\r\n", {}},
      {"negative and letters change nothing, 7.5 rounds to 8", "&C -5,abc,7.5\r\n", {{3, 3, 8}}},
      {"halves round away from zero", "&C 0.5,254.5,255.5\r\n", {{1, 3, 1}, {2, 3, 255}}},
      {"4E4 does not fit 16 bits", "&C 4E4\r\n", {}, true, "Overflow"},
      {"fields before the overflow stand", "&C 9,1E39\r\n", {{1, 3, 9}}, true, "Overflow"},
      {"&H10000 is too large", "&C 1,2,&H10000\r\n", {{1, 3, 1}, {2, 3, 2}}, true, "Overflow"},
      {"lines after the overflow are not read", "&C 4E4\r\n%E\r\n", {}, true, "Overflow"},
      {"&HFF is 255, &HFFFF is -1", "&C &HFF,&HFFFF\r\n", {{1, 3, 255}}},
      {"a fourth field is not converted", "&C 1,2,3,4E4\r\n", {{1, 3, 1}, {2, 3, 2}, {3, 3, 3}}},
      {"lower-case letter, &I and &@ are ignored", "&c 1,2,3\r\n&I 1,2,3\r\n&@ 1,2,3\r\n", {}},
      {"the later line wins field by field", "&C 1,2,3\r\n&C 4,,0\r\n", {{1, 3, 4}, {2, 3, 2}, {3, 3, 3}}},
      {"1Ah ends the data", "&C 1,2\x1A,3\r\n&D 5\r\n", {{1, 3, 1}, {2, 3, 2}}},
      {"CR alone ends a line", "&C 1\r&D 2\r", {{1, 3, 1}, {1, 4, 2}}},
      {"LF alone ends a line", "&C 1\n2\r\n", {{1, 3, 1}}},
      {"a file with Unix line ends", "KORVANE x\n%E\n&C 9,9,9\n&D 2\n", {{1, 3, 9}, {2, 3, 9}, {3, 3, 9}, {1, 4, 2}}, false},
      {"NULs are dropped", std::string("\0&C 1\0" "2\r\n", 9), {{1, 3, 12}}},
      {"300 characters read as 255 and 45", longLine + "\r\n", {{1, 1, 9}, {1, 2, 11}, {2, 2, 12}}},
      {"no line end at the end", kHeaderLine + "%E\r\n&G 200", {{1, 7, 200}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReadResult result = ReadFileBytes(c.bytes);
    EXPECT_EQ(result.error, c.error);
    EXPECT_EQ(result.attributes, BuiltinWith(c.cells));
    EXPECT_EQ(result.editDefault, c.editDefault);
    // Holds for the "%C" case too: the reader leaves the display kind alone.
    EXPECT_EQ(result.displayKind, DisplayKind::kSingleColourMonitor);
  }
}

// What the reader tells an observer: the kind of each line, and for item
// lines what became of each field.
TEST(StartupFileReader, TellsWhatItMadeOfEachLine) {
  // 255 characters, then "&B 11" as the rest. Both pieces are reported under line number 9, the
  // first with "+cut", and the next real line is 10, so splitting a line does not shift the
  // numbers.
  const std::string longLine = "&A 9" + std::string(251, ' ') + "&B 11";
  const ReadResult result = ReadFileBytes(kHeaderLine + "%E\r\n&C 9,,0\r\n&D -3,300\n&c 1\r\n;x\r\n\r\n&E 1,2,3,4\r\n" +
                                          longLine + "\r\n&F\r\n");
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.reports, (std::vector<std::string>{
                                "1 header", "2 edit", "3 item 3 s9 e o0", "4 item 4 o-3 o300 -", "5 letter", "6 other",
                                "7 short", "8 item 5 s1 s2 s3 +", "9+cut item 1 s9 - -", "9 item 2 s11 - -",
                                "10 item 6 - - -"}));
}

// The Overflow stop names the file, the line and its text, cut when long.
TEST(StartupFileReader, OverflowSaysWhere) {
  const struct {
    std::string bytes;
    std::string detail;
  } cases[] = {
      {kHeaderLine + "&A 99999,7,7\r\n", "KORVANE.INI, line 2: &A 99999,7,7"},
      {"\n\n&B 1," + std::string(70, '9') + "\n", "KORVANE.INI, line 3: &B 1," + std::string(55, '9') + "..."},
  };
  for (const auto& c : cases) {
    const ReadResult result = ReadFileBytes(c.bytes);
    EXPECT_EQ(result.error, "Overflow");
    EXPECT_EQ(result.detail, c.detail);
  }
}

TEST(StartupFileReader, AFileThatVanishedIsNotFound) {
  StartupRun startup;
  // The flag claims a file that was not written to the directory, which stands for one removed
  // between the search for it and the read.
  startup.run.state.startupFileFound = true;
  try {
    ReadStartupFile(startup.run.files, startup.run.state);
    ADD_FAILURE() << "no error stop";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.message(), "File not found");
    EXPECT_EQ(stop.place.module, 0x0012);
  }
}

// What F10 later holds the file against: its status, and the digest of its
// bytes (all of them, past the 1Ah mark too, up to the end of the piece
// the mark was read in).
TEST(StartupFileReader, TakesTheDigestOfEveryByteReadAndTheStatus) {
  const std::string line = "&C 15,15,31\r\n";
  // Exactly the size bound. The early-mark case swaps the first bytes for an item line and a 1Ah
  // and takes as many off the filler, so its total length stays at the bound.
  const std::string big(kLargestStartupFile, 'x');
  const struct {
    const char* name;
    std::string bytes;
    bool whole;
  } cases[] = {
      {"an empty file", "", true},
      {"a file with bytes after its mark", kHeaderLine + line + "\x1A" + "after the mark", true},
      {"the largest file", big, true},
      {"the largest file, its mark early: the rest is never read", line + "\x1A" + big.substr(line.size() + 1), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    StartupRun startup;
    startup.dir.Write(kStartupFileName, c.bytes);
    startup.run.state.startupFileFound = true;
    ReadStartupFile(startup.run.files, startup.run.state);
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(startup.run.state.startupFileDigest.has_value());
    const ContentDigest& digest = *startup.run.state.startupFileDigest;
    EXPECT_EQ(digest.count == c.bytes.size(), c.whole) << digest.count;
    // Guards the hashing below, which takes `digest.count` bytes from the fixture and would run
    // past its end if the count were larger.
    ASSERT_LE(digest.count, c.bytes.size());
    ByteHasher hasher;
    // Hashes only the prefix the reader says it took, so the check also works for the file whose
    // rest is left unread.
    hasher.Add(c.bytes.data(), static_cast<size_t>(digest.count));
    EXPECT_EQ(digest.hash, hasher.Hash());
    struct stat info {};
    ASSERT_EQ(::stat((startup.dir / kStartupFileName).c_str(), &info), 0);
    EXPECT_EQ(startup.run.state.startupFileRead, IdentityOf(info));
  }
}

// The size bound: a file of the largest size reads; one byte more is
// refused before any line, and a file that grows past it while it is read
// stops there.
TEST(StartupFileReader, NoFileLargerThanAStartUpFileCanBeIsRead) {
  const std::string line = "&A 5,5,45\r\n";
  // Line feeds pad the file to the bound with the item line last, so finding 5 in the table proves
  // that the read went to the very end.
  const std::string largest = std::string(kLargestStartupFile - line.size(), '\n') + line;
  const int16_t builtin = BuiltinWith({}).at(DisplayKind::kMonochromeAdapter, 1);
  struct Case {
    const char* name;
    std::string bytes;
    std::string grown;  // added after the first read
    std::string error;
    std::string detail;
    int16_t itemA;  // for the adapter, once read
  };
  // The bound is 1048576 bytes, so one blank more gives the 1048577 in the message, and the
  // built-in value shows that no line was applied. In the growing case the 5 comes from the small
  // file's line, read before the stop.
  const Case cases[] = {
      {"the largest", largest, "", "", "", 5},
      {"one byte more", largest + " ", "", "Input past end at address 0012:0001",
       "KORVANE.INI: 1048577 bytes, larger than the 1 MiB a start-up file may have; not read", builtin},
      {"grown while read: the lines before the bound are read, then the run stops", line, largest,
       "Input past end at address 0012:0002",
       "KORVANE.INI: grew past the 1 MiB a start-up file may have while it was read; not read to its end", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write("KORVANE.INI", c.bytes);
    testing::FaultyFileSystem fileSystem(dir.path().c_str());
    fileSystem.afterEachCall = [&](const testing::RecordedCall& call) {
      if (call.call != testing::FsCall::Read || c.grown.empty()) return;
      // The file starts at 11 bytes and becomes 1048587 after the first read, so only a check made
      // during reading can notice it.
      std::ofstream(dir / "KORVANE.INI", std::ios::binary | std::ios::app) << c.grown;
      fileSystem.afterEachCall = nullptr;
    };
    ScriptedMachine machine;
    // Qualified because a TEST body is a member of a class derived from testing::Test, whose own
    // private member Run would be found first.
    quelt::Run run(machine, fileSystem);
    FillBuiltinAttributes(run.state);
    std::string error, detail;
    try {
      ReadStartupFile(run.files, run.state);
    } catch (const ErrorStop& stop) {
      // Line() includes the address where message() does not. The address tells the two stops
      // apart: 0012:0001 for a file too large from the start, 0012:0002 for one that grew.
      error = stop.Line();
      detail = stop.detail;
    }
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(detail, c.detail);
    EXPECT_EQ(run.state.currentAttributes.at(DisplayKind::kMonochromeAdapter, 1), c.itemA);
  }
}

// Ends the run as F10 does; returns the error stop's message, or "".
std::string Write(StartupRun& startup) {
  try {
    const std::optional<ErrorStop> unfinished = EndRun(startup.run, EditorEnding::kWrite);
    return unfinished ? unfinished->message() : "";
  } catch (const ErrorStop& stop) {
    return stop.message();
  }
}

TEST(StartupFileWriter, WritesHeaderFlagsAndChangedItemsInWholeRecords) {
  struct Case {
    const char* name;
    std::function<void(RunState&)> change;
    std::string bytes;
  };
  // The output is padded with 1Ah to a multiple of 128 bytes. The header line is 50 bytes, so
  // defaults alone need 78 more; eight item lines of 16 bytes make 50 + 128 = 178, which needs 78
  // to reach 256. An item with one changed cell is written with all three of its values, the
  // unchanged ones from the built-in table.
  const std::vector<Case> cases = {
      {"defaults only", [](RunState&) {}, kHeaderLine + std::string(78, '\x1A')},
      {"REPLACE, multi-colour and two changed items",
       [](RunState& state) {
         state.editMode = EditMode::kReplace;
         state.displayKind = DisplayKind::kMultiColourMonitor;
         state.currentAttributes.at(DisplayKind::kMonochromeAdapter, 3) = 120;
         state.currentAttributes.at(DisplayKind::kMultiColourMonitor, 5) = 0;
       },
       kHeaderLine + "%E\r\n%C\r\n&C 120,15,78\r\n&E 112,112,0\r\n" + std::string(42, '\x1A')},
      {"monochrome adapter, INSERT: no flag lines",
       [](RunState& state) {
         state.displayKind = DisplayKind::kMonochromeAdapter;
         state.currentAttributes.at(DisplayKind::kMultiColourMonitor, 2) = 13;
       },
       kHeaderLine + "&B 112,112,13\r\n" + std::string(63, '\x1A')},
      {"an item changed back is not written",
       [](RunState& state) {
         state.currentAttributes.at(DisplayKind::kSingleColourMonitor, 1) = 99;
         state.currentAttributes.at(DisplayKind::kSingleColourMonitor, 1) = 7;
         state.currentAttributes.at(DisplayKind::kSingleColourMonitor, 7) = 1;
       },
       kHeaderLine + "&G 1,1,112\r\n" + std::string(66, '\x1A')},
      {"every item changed fills a second record",
       [](RunState& state) {
         for (int item = 1; item <= kItems; ++item) {
           for (const DisplayKind kind : kDisplayKinds) state.currentAttributes.at(kind, item) = 255;
         }
       },
       kHeaderLine + "&A 255,255,255\r\n&B 255,255,255\r\n&C 255,255,255\r\n&D 255,255,255\r\n"
                     "&E 255,255,255\r\n&F 255,255,255\r\n&G 255,255,255\r\n&H 255,255,255\r\n" +
           std::string(78, '\x1A')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StartupRun startup;
    c.change(startup.run.state);
    // Set to 40 so that the width of 80 checked below can only come from the run's ending.
    startup.run.console.SetScreenWidth(40);
    EXPECT_EQ(Write(startup), "");
    EXPECT_EQ(startup.dir.Read(kStartupFileName), c.bytes);
    EXPECT_FALSE(startup.dir.Exists(kScratchFileName));
    EXPECT_EQ(startup.run.console.grid().width, 80);
  }
}

// What the writer wrote, the reader gives back, except cells of 0 (they keep
// the value the reading run had) and the multi-colour line (not read).
TEST(StartupFileWriter, WrittenTablesReadBack) {
  StartupRun writing;
  RunState& written = writing.run.state;
  written.editMode = EditMode::kReplace;
  written.displayKind = DisplayKind::kMultiColourMonitor;
  // Covers both ends of the range, 1 and 255, and two cells of 0 in the single-colour column,
  // which are written as 0 but ignored when read.
  const std::vector<Cell> changes = {{1, 1, 1}, {2, 1, 0}, {3, 1, 255}, {3, 4, 17}, {2, 8, 0}, {1, 6, 64}};
  for (const Cell& cell : changes) written.currentAttributes.at(static_cast<DisplayKind>(cell.kind), cell.item) = cell.value;
  ASSERT_EQ(Write(writing), "");

  // A second run with fresh built-in tables, so that each changed value found in it must have come
  // from the file.
  StartupRun reading;
  std::filesystem::copy_file(writing.dir / kStartupFileName, reading.dir / kStartupFileName);
  reading.run.state.startupFileFound = true;
  ReadStartupFile(reading.run.files, reading.run.state);
  // Starts from what was written and puts the built-in values back in the two cells that were 0.
  AttributeTable expected = written.currentAttributes;
  expected.at(DisplayKind::kSingleColourMonitor, 1) = BuiltinAttribute(DisplayKind::kSingleColourMonitor, 1);
  expected.at(DisplayKind::kSingleColourMonitor, 8) = BuiltinAttribute(DisplayKind::kSingleColourMonitor, 8);
  EXPECT_EQ(reading.run.state.currentAttributes, expected);
  EXPECT_EQ(reading.run.state.editMode, EditMode::kReplace);
  EXPECT_EQ(reading.run.state.displayKind, DisplayKind::kSingleColourMonitor);
}

// A failing call names the step it failed in: the writer's create, write
// and close of the scratch file and the reader's reading each have their
// own address.
TEST(StartupFileSteps, AFailingCallNamesItsStep) {
  // A fault names the call, which occurrence of it fails, and the errno. The write and the flush
  // of the scratch file share address 0012:0007, so there only the message separates them.
  struct Case {
    const char* name;
    bool reading;
    testing::Fault fault;
    std::string line;
  };
  const std::vector<Case> cases = {
      {"the scratch name cannot be cleared", false, {testing::FsCall::Unlink, 1, EACCES},
       "Access denied at address 0012:0005"},
      {"the scratch file's data does not fit", false, {testing::FsCall::Write, 1, ENOSPC},
       "Disk full at address 0012:0007"},
      {"the scratch file does not reach the disk", false, {testing::FsCall::Fsync, 1, EIO},
       "Disk Media Error at address 0012:0007"},
      {"the start-up file cannot be read", true, {testing::FsCall::Read, 1, EIO},
       "Disk Media Error at address 0012:0002"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write(kStartupFileName, kHeaderLine + "&A 1,1,1\r\n");
    testing::FaultyFileSystem fileSystem(dir.path().c_str());
    ScriptedMachine machine;
    quelt::Run run{machine, fileSystem};
    FillBuiltinAttributes(run.state);
    // Stays empty if the fault does not end in an error stop, which then fails the comparison
    // below.
    std::string line;
    try {
      if (c.reading) {
        run.state.startupFileFound = true;
        fileSystem.Fail(c.fault);
        ReadStartupFile(run.files, run.state);
      } else {
        fileSystem.Fail(c.fault);
        const std::optional<ErrorStop> unfinished = EndRun(run, EditorEnding::kWrite);
        if (unfinished) line = unfinished->Line();
      }
    } catch (const ErrorStop& stop) {
      line = stop.Line();
    }
    EXPECT_EQ(line, c.line);
  }
}

}  // namespace
}  // namespace quelt
