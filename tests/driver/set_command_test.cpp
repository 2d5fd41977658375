// The --set job on real files: what it reads, what it puts in, what it
// writes (byte for byte what F10 on that kind writes), when it writes nothing,
// and what it says.
#include "driver/set_command.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "driver/run.h"
#include "shared/legal_values.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "startup_file/reader.h"
#include "startup_file/unified_diff.h"
#include "tests/screens/editor_run.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::ScratchDirectory;

// The date the scripted machine gives, so that a --set and a scripted F10
// write the same header.
const ScriptedMachine kClock;

Options SetOptions(const std::vector<std::pair<int, std::string>>& settings, std::optional<bool> editDefault = {},
                   bool dryRun = false) {
  Options options;
  options.action = Options::Action::kSet;
  for (const auto& [item, value] : settings) options.settings.push_back({Item(item), value, {}});
  if (editDefault) options.editMode = *editDefault ? EditMode::kInsert : EditMode::kReplace;
  options.dryRun = dryRun;
  return options;
}

SetReport SetIn(FileSystem& fileSystem, DisplayKind kind, const Options& options) {
  SetJob job;
  EXPECT_EQ(MakeSetJob(options, kind, job), "");
  return RunSetJob(fileSystem, kClock, job);
}

SetReport SetIn(const ScratchDirectory& dir, DisplayKind kind, const Options& options) {
  PosixFileSystem fileSystem(dir.path().c_str());
  return SetIn(fileSystem, kind, options);
}

// The table and edit mode a run starts with, read by the program's reader.
struct Read {
  AttributeTable table;
  bool editDefault = true;
};

Read ReadBack(const ScratchDirectory& dir) {
  PosixFileSystem fileSystem(dir.path().c_str());
  FileServices files(fileSystem, kClock);
  RunState state;
  FillBuiltinAttributes(state);
  ReadStartupFileAtStart(files, state);
  return {state.currentAttributes, state.editMode == EditMode::kInsert};
}

// lstat and not stat: for a link it describes the link itself. The word struct is needed because
// stat is also the name of a function.
struct stat StatOf(const ScratchDirectory& dir, const std::string& name) {
  struct stat info {};
  EXPECT_EQ(::lstat((dir / name).c_str(), &info), 0) << name;
  return info;
}

// The three numbers of a line are for adapter, single-colour and multi-colour, in that order. Only
// C is given, so the other items stand at their built-in values, and with no %E line the edit mode
// is INSERT. Several expected texts below depend on this, such as C single-colour 120 and A
// multi-colour 30.
const std::string kFile = "KORVANE Start-up file created/revised 01-02-2025\r\n&C 15,120,31\r\n";

// Each case: the same edit made by --set and by keys in the editor of that
// kind ending in F10; the two files must be the same bytes.
TEST(SetCommand, WritesWhatF10OnThatKindWrites) {
  struct Case {
    const char* name;
    DisplayKind kind;
    std::string file;  // "" for none
    std::vector<std::pair<int, std::string>> settings;
    std::optional<bool> editDefault;
    testing::Script keys;
  };
  using keys::Enter;
  using keys::F;
  const std::vector<Case> cases = {
      {"adapter, a new file", DisplayKind::kMonochromeAdapter, "", {{1, "9"}}, {}, {F(1), "9", Enter}},
      {"adapter over a file", DisplayKind::kMonochromeAdapter, kFile, {{3, "default"}, {8, "1"}}, {}, {F(3), keys::Esc, F(8), "1", Enter}},
      {"single-colour, a fraction", DisplayKind::kSingleColourMonitor, kFile, {{2, "14.6"}}, {}, {F(2), "15", Enter}},
      {"multi-colour writes %C", DisplayKind::kMultiColourMonitor, kFile, {{1, "15 on 1"}, {7, "0/7"}}, {},
       {F(1), "15", Enter, "1", Enter}},
      {"multi-colour, a new file", DisplayKind::kMultiColourMonitor, "", {{4, "7,1"}}, {}, {F(4), "7", Enter, "1", Enter}},
      {"edit mode alone", DisplayKind::kSingleColourMonitor, kFile, {}, false, {F(9)}},
      {"edit mode and a value", DisplayKind::kMultiColourMonitor, "%E\r\n", {{2, "1/1"}}, true, {F(9), F(2), "1", Enter, "1", Enter}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::EditorRun editor(c.kind, c.file);
    testing::Script keys = c.keys;
    keys.push_back(F(10));
    ASSERT_EQ(editor.Go(keys).status, 0);
    ScratchDirectory dir;
    if (!c.file.empty()) dir.Write(kStartupFileName, c.file);
    const SetReport report = SetIn(dir, c.kind, SetOptions(c.settings, c.editDefault));
    EXPECT_EQ(report.status, 0) << report.error;
    EXPECT_EQ(report.error, "");
    EXPECT_EQ(dir.Read(kStartupFileName), editor.dir.Read(kStartupFileName));
    EXPECT_FALSE(dir.Exists(kScratchFileName));
    EXPECT_FALSE(dir.Exists(kLockFileName));
  }
}

TEST(SetCommand, SaysEachChangeOrUnchanged) {
  struct Case {
    const char* name;
    DisplayKind kind;
    std::string file;
    std::vector<std::pair<int, std::string>> settings;
    std::optional<bool> editDefault;
    std::string said;
  };
  const std::vector<Case> cases = {
      {"one value", DisplayKind::kMultiColourMonitor, kFile, {{1, "15/1"}}, {}, "A multi-colour 30 -> 31 (14/1 -> 15/1)\n"},
      {"the file's own value", DisplayKind::kMultiColourMonitor, kFile, {{3, "15/1"}}, {}, "unchanged\n"},
      {"a value the file leaves built in", DisplayKind::kSingleColourMonitor, kFile, {{1, "default"}}, {}, "unchanged\n"},
      {"back to built in", DisplayKind::kSingleColourMonitor, kFile, {{3, "default"}}, {}, "C single-colour 120 -> 15\n"},
      {"in the order given", DisplayKind::kMonochromeAdapter, kFile, {{8, "1"}, {3, "15"}, {2, "9"}}, {},
       "H adapter 112 -> 1\nB adapter 112 -> 9\n"},
      {"edit mode", DisplayKind::kMonochromeAdapter, kFile, {}, false, "edit mode INSERT -> REPLACE\n"},
      {"edit mode as it is", DisplayKind::kMonochromeAdapter, "%E\r\n", {}, false, "unchanged\n"},
      {"no file yet", DisplayKind::kMultiColourMonitor, "", {{1, "14/1"}}, {}, "created KORVANE.INI\n"},
      {"no file yet, a value", DisplayKind::kMonochromeAdapter, "", {{1, "1"}}, true, "created KORVANE.INI\nA adapter 7 -> 1\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    if (!c.file.empty()) dir.Write(kStartupFileName, c.file);
    const SetReport report = SetIn(dir, c.kind, SetOptions(c.settings, c.editDefault));
    EXPECT_EQ(report.status, 0) << report.error;
    EXPECT_EQ(report.text, c.said);
  }
}

// A dry run says "would" and writes nothing; the lines it gives as after are
// those the real run then writes, and before are the file's as it stood.
TEST(SetCommand, ADryRunSaysWouldAndGivesTheLinesBeforeAndAfter) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "a file" : "no file");
    ScratchDirectory dir;
    if (withFile) dir.Write(kStartupFileName, kFile);
    const std::string listing = dir.Listing();
    const SetReport dry = SetIn(dir, DisplayKind::kMultiColourMonitor, SetOptions({{3, "15/4"}}, false, true));
    EXPECT_EQ(dry.status, 0) << dry.error;
    EXPECT_EQ(dry.text, withFile ? "C multi-colour would change 31 -> 79 (15/1 -> 15/4)\n"
                                   "edit mode would change INSERT -> REPLACE\n"
                                 : "would create KORVANE.INI\nC multi-colour would change 78 -> 79 (14/4 -> 15/4)\n"
                                   "edit mode would change INSERT -> REPLACE\n");
    EXPECT_EQ(dir.Listing(), listing);
    EXPECT_EQ(dry.before, withFile ? StartupFileLines(kFile) : std::vector<std::string>{});
    const SetReport real = SetIn(dir, DisplayKind::kMultiColourMonitor, SetOptions({{3, "15/4"}}, false));
    EXPECT_EQ(real.before, dry.before);
    EXPECT_EQ(real.after, dry.after);
    EXPECT_EQ(dry.after, StartupFileLines(dir.Read(kStartupFileName)));
  }
}

TEST(SetCommand, TheSecondSameSetWritesNothing) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, kFile);
  const Options options = SetOptions({{1, "15 on 1"}, {3, "14/4"}}, false);
  ASSERT_EQ(SetIn(dir, DisplayKind::kMultiColourMonitor, options).text, "A multi-colour 30 -> 31 (14/1 -> 15/1)\nC multi-colour 31 -> 78 (15/1 -> 14/4)\nedit mode INSERT -> REPLACE\n");
  const struct stat first = StatOf(dir, kStartupFileName);
  const std::string bytes = dir.Read(kStartupFileName);
  const std::string listing = dir.Listing();
  ::usleep(20000);  // a write now would show in the modification time
  const SetReport again = SetIn(dir, DisplayKind::kMultiColourMonitor, options);
  EXPECT_EQ(again.status, 0);
  EXPECT_EQ(again.text, "unchanged\n");
  const struct stat second = StatOf(dir, kStartupFileName);
  EXPECT_EQ(second.st_ino, first.st_ino);
  EXPECT_EQ(second.st_mtim.tv_sec, first.st_mtim.tv_sec);
  EXPECT_EQ(second.st_mtim.tv_nsec, first.st_mtim.tv_nsec);
  EXPECT_EQ(dir.Read(kStartupFileName), bytes);
  EXPECT_EQ(dir.Listing(), listing);
}

TEST(SetCommand, ADryRunSaysTheChangesAndTouchesNothing) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile);
    ScratchDirectory dir;
    if (withFile) dir.Write(kStartupFileName, kFile);
    const std::string listing = dir.Listing();
    const SetReport report = SetIn(dir, DisplayKind::kSingleColourMonitor, SetOptions({{3, "7"}}, false, true));
    EXPECT_EQ(report.status, 0);
    EXPECT_EQ(report.text, withFile ? "C single-colour would change 120 -> 7\nedit mode would change INSERT -> REPLACE\n"
                                    : "would create KORVANE.INI\nC single-colour would change 15 -> 7\n"
                                      "edit mode would change INSERT -> REPLACE\n");
    EXPECT_EQ(dir.Listing(), listing);
  }
}

// A start-up file of random item lines (every value 1..255, so each one
// stands), the table it gives worked out line by line, then a random --set
// for a random kind: reading the result back gives the values set, and every
// other cell and the edit mode as the file had them.
TEST(SetCommand, ReadingBackGivesTheValuesSetAndEveryOtherCellAsItWas) {
  std::mt19937 random(20261222);
  const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
  for (int trial = 0; trial < 300; ++trial) {
    RunState expected;
    FillBuiltinAttributes(expected);
    std::string file = "KORVANE Start-up file created/revised 01-01-2020\r\n";
    const bool replace = pick(0, 1) == 1;
    if (replace) file += "%E\r\n";
    expected.editMode = replace ? EditMode::kReplace : EditMode::kInsert;
    for (int line = pick(0, 10); line > 0; --line) {
      const int item = pick(1, kItems);
      file += std::string("&") + Item(item).letter() + " ";
      const int fields = pick(1, kKinds);
      for (int kind = 1; kind <= fields; ++kind) {
        const int value = pick(1, 255);
        file += (kind > 1 ? "," : "") + std::to_string(value);
        expected.currentAttributes.at(kDisplayKinds.at(static_cast<size_t>(kind - 1)), item) = static_cast<int16_t>(value);
      }
      file += "\r\n";
    }
    const auto kind = static_cast<DisplayKind>(pick(1, kKinds));
    std::vector<std::pair<int, std::string>> settings;
    std::vector<int> items = {1, 2, 3, 4, 5, 6, 7, 8};
    std::shuffle(items.begin(), items.end(), random);
    for (int n = pick(0, kItems); n > 0; --n) {
      const int item = items[static_cast<size_t>(n - 1)];
      int16_t value = 0;
      std::string text;
      if (pick(0, 5) == 0) {
        text = "default";
        value = BuiltinAttribute(kind, item);
      } else if (kind == DisplayKind::kMultiColourMonitor) {
        int16_t foreground = 0;
        int16_t background = 0;
        do {
          foreground = static_cast<int16_t>(pick(0, kHighestForeground));
          background = static_cast<int16_t>(pick(0, kHighestBackground));
        } while (foreground == 0 && background == 0);
        const char* forms[] = {"/", ",", " on "};
        text = std::to_string(foreground) + forms[pick(0, 2)] + std::to_string(background);
        value = ColourAttribute(foreground, background);
      } else {
        const auto legal = LegalRenditions(kind);
        value = legal[static_cast<size_t>(pick(0, static_cast<int>(legal.size()) - 1))];
        text = std::to_string(value) + (pick(0, 1) ? ".4" : "");
      }
      settings.emplace_back(item, text);
      expected.currentAttributes.at(kind, item) = value;
    }
    std::optional<bool> editDefault;
    if (pick(0, 2) == 0) {
      editDefault = pick(0, 1) == 1;
      expected.editMode = *editDefault ? EditMode::kInsert : EditMode::kReplace;
    }
    SCOPED_TRACE("trial " + std::to_string(trial) + ": " + file);

    ScratchDirectory dir;
    dir.Write(kStartupFileName, file);
    const SetReport report = SetIn(dir, kind, SetOptions(settings, editDefault));
    ASSERT_EQ(report.status, 0) << report.error;
    const Read read = ReadBack(dir);
    EXPECT_EQ(read.table, expected.currentAttributes);
    EXPECT_EQ(read.editDefault, expected.editMode == EditMode::kInsert);
    if (report.text == "unchanged\n") {
      EXPECT_EQ(dir.Read(kStartupFileName), file);
    }
  }
}

// What stops a run, and what the look before writing finds, stop the set
// before anything is made: the directory as it was, no KORVANE.XNI, no
// lock file; a dry run refuses the same. Under -C the messages name the
// files by that path.
TEST(SetCommand, WhatStopsARunOrTheWriteStopsTheSetAndNothingIsMade) {
  struct Case {
    const char* name;
    std::string file;
    mode_t mode;
    const char* intruder;  // under KORVANE.LCK or KORVANE.XNI: "link" or "dir"
    const char* where;
    std::string line;      // the error stop's line, less its address
    std::string detail;    // its second line
  };
  const std::vector<Case> cases = {
      {"a value beyond 16 bits", "&A 7\r\n&B 4E4\r\n", 0644, "", "", "Overflow", "KORVANE.INI, line 2: &B 4E4"},
      {"a read-only file", kFile, 0444, "", "", "Access denied at address 0012:0009",
       "KORVANE.INI: read-only; nothing written"},
      {"a link under the lock's name", kFile, 0644, "link", kLockFileName, "File already exists at address 0012:0011",
       "KORVANE.LCK: a symbolic link, not followed; nothing written"},
      {"a directory under the lock's name", kFile, 0644, "dir", kLockFileName, "File already exists",
       "KORVANE.LCK: not an ordinary file; nothing written"},
      {"a directory under the scratch name", kFile, 0644, "dir", kScratchFileName, "File already exists",
       "KORVANE.XNI: a directory; nothing written"},
  };
  for (const bool dryRun : {false, true}) {
    for (const std::string shownAs : {"", "/srv/north/"}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (dryRun ? ", dry run" : "") + (shownAs.empty() ? "" : ", under -C"));
        ScratchDirectory dir;
        dir.Write(kStartupFileName, c.file);
        ::chmod((dir / kStartupFileName).c_str(), c.mode);
        if (std::string(c.intruder) == "link") std::filesystem::create_symlink("elsewhere", dir / c.where);
        if (std::string(c.intruder) == "dir") std::filesystem::create_directory(dir / c.where);
        const std::string listing = dir.Listing();
        Options options = SetOptions({{1, "1"}}, {}, dryRun);
        options.directory = shownAs;
        const SetReport report = SetIn(dir, DisplayKind::kMonochromeAdapter, options);
        EXPECT_EQ(report.status, 1);
        EXPECT_EQ(report.text, "");
        EXPECT_FALSE(report.changed);
        ASSERT_TRUE(report.stop);
        EXPECT_EQ(report.error.substr(0, c.line.size()), c.line);
        EXPECT_NE(report.error.find("\n" + shownAs + c.detail + "\n"), std::string::npos) << report.error;
        EXPECT_EQ(dir.Listing(), listing);
      }
    }
  }
}

// A cell is set once: A= under the display kind and KIND.A= of that kind
// name the same one, in either order; another kind's A is another cell.
TEST(SetCommand, ACellNamedTwiceInTwoFormsIsAUsageError) {
  // The kinds A= is given with, under --display=adapter: none, or its own.
  const struct {
    std::vector<std::optional<DisplayKind>> kinds;
    std::string error;
  } cases[] = {
      {{{}, DisplayKind::kMonochromeAdapter}, "item A (Display utility: screen) is set twice"},
      {{DisplayKind::kMonochromeAdapter, {}}, "item A (Display utility: screen) is set twice"},
      {{{}, DisplayKind::kSingleColourMonitor}, ""},
  };
  for (const auto& c : cases) {
    Options options = SetOptions({});
    for (const std::optional<DisplayKind> kind : c.kinds) options.settings.push_back({Item(1), "7", kind});
    SetJob job;
    EXPECT_EQ(MakeSetJob(options, DisplayKind::kMonochromeAdapter, job), c.error);
  }
}

// A FIFO, a directory or a link that leads to no ordinary file under the
// start-up file's name is no file to the reader, but it stands in the
// write's way: the set is refused by what it is, and nothing is made beside
// it, not even KORVANE.XNI.
TEST(SetCommand, ANameThatHoldsNoOrdinaryFileIsRefusedByWhatItHolds) {
  const struct {
    const char* what;
    std::string said;
  } cases[] = {
      {"FIFO", "a FIFO, not an ordinary file"},
      {"directory", "a directory, not an ordinary file"},
      {"dangling link", "a symbolic link that leads to no ordinary file"},
      {"link to a FIFO", "a symbolic link that leads to no ordinary file"},
  };
  for (const bool dryRun : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (dryRun ? ", dry run" : ""));
      ScratchDirectory dir;
      const std::string what = c.what;
      if (what == "FIFO") {
        ASSERT_EQ(::mkfifo((dir / kStartupFileName).c_str(), 0644), 0);
      }
      if (what == "directory") std::filesystem::create_directory(dir / kStartupFileName);
      if (what == "link to a FIFO") {
        ASSERT_EQ(::mkfifo((dir / "PIPE").c_str(), 0644), 0);
      }
      if (what.find("link") != std::string::npos) {
        std::filesystem::create_symlink(what == "dangling link" ? "GONE.INI" : "PIPE", dir / kStartupFileName);
      }
      const std::string listing = dir.Listing();
      const SetReport report = SetIn(dir, DisplayKind::kMultiColourMonitor, SetOptions({{1, "15/1"}}, {}, dryRun));
      EXPECT_EQ(report.status, 1);
      EXPECT_FALSE(report.changed);
      EXPECT_EQ(report.error, "File already exists at address 0012:000C\nKORVANE.INI: " + c.said + "; nothing written\n");
      EXPECT_EQ(dir.Listing(), listing);
    }
  }
}

// A read-only file that already holds every value is no reason to refuse.
TEST(SetCommand, AReadOnlyFileThatHoldsTheValuesIsUnchanged) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, kFile);
  ::chmod((dir / kStartupFileName).c_str(), 0444);
  const SetReport report = SetIn(dir, DisplayKind::kMultiColourMonitor, SetOptions({{3, "15/1"}}));
  EXPECT_EQ(report.status, 0) << report.error;
  EXPECT_EQ(report.text, "unchanged\n");
}

// Another program rewrites KORVANE.INI after the set read it, while it waits
// for the lock: the set replaces nothing and says so, and its settings stay
// complete in KORVANE.XNI, as F10's do.
TEST(SetCommand, AFileChangedSinceItWasReadIsNotReplaced) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, kFile);
  testing::FaultyFileSystem fileSystem(dir.path().c_str());
  const std::string theirs = "&A 9,9,9\r\n";
  fileSystem.afterEachCall = [&](const testing::RecordedCall& call) {
    if (call.call != testing::FsCall::Flock) return;
    dir.Write("THEIRS", theirs);
    ::rename((dir / "THEIRS").c_str(), (dir / kStartupFileName).c_str());
    fileSystem.afterEachCall = nullptr;
  };
  const SetReport report = SetIn(fileSystem, DisplayKind::kSingleColourMonitor, SetOptions({{1, "120"}}));
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.text, "");
  EXPECT_EQ(report.error.substr(0, 32), "File already exists at address 0");
  EXPECT_NE(report.error.find("KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"),
            std::string::npos)
      << report.error;
  EXPECT_EQ(dir.Read(kStartupFileName), theirs);
  EXPECT_NE(dir.Read(kScratchFileName).find("&A 7,120,30\r\n"), std::string::npos);
  EXPECT_FALSE(dir.Exists(kLockFileName));
}

// The set reads the old lines again for its diff and the display mark (the
// reader keeps no copy of them), through the descriptor the reading left
// open. Another writer changes KORVANE.INI right after the reading: one
// that replaces it leaves that descriptor on the file read, so the set goes
// on and its write refuses as ever; bytes rewritten in place (as through a
// shared mapping, size and times put back) stop the set at once, with
// nothing made, a dry run too.
TEST(SetCommand, AFileChangedRightAfterTheReadingIsNeverTakenForTheFileRead) {
  const std::string theirs = "KORVANE Start-up file created/revised 01-02-2025\r\n&C 15,120,39\r\n";
  ASSERT_EQ(theirs.size(), kFile.size());
  const struct {
    const char* name;
    bool inPlace;
    bool dryRun;
    const char* detail;
  } cases[] = {
      {"replaced", false, false, "KORVANE.INI: changed since it was read; the new settings are in KORVANE.XNI"},
      {"rewritten in place", true, false, "KORVANE.INI: changed since it was read; nothing written"},
      {"rewritten in place, a dry run", true, true, "KORVANE.INI: changed since it was read; nothing written"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write(kStartupFileName, kFile);
    testing::FaultyFileSystem fileSystem(dir.path().c_str());
    bool read = false;
    bool changed = false;
    fileSystem.afterEachCall = [&](const testing::RecordedCall& call) {
      if (call.call == testing::FsCall::Read) read = true;
      if (changed || !read || call.call != testing::FsCall::Close) return;
      changed = true;
      const auto path = dir / kStartupFileName;
      if (!c.inPlace) {
        dir.Write("THEIRS", theirs);
        ASSERT_EQ(::rename((dir / "THEIRS").c_str(), path.c_str()), 0);
        return;
      }
      struct stat before {};
      ASSERT_EQ(::stat(path.c_str(), &before), 0);
      const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::pwrite(fd, theirs.data(), theirs.size(), 0), static_cast<ssize_t>(theirs.size()));
      ::close(fd);
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
    const SetReport report =
        SetIn(fileSystem, DisplayKind::kSingleColourMonitor, SetOptions({{1, "120"}}, {}, c.dryRun));
    EXPECT_EQ(report.status, 1);
    EXPECT_EQ(report.text, "");
    EXPECT_EQ(report.error.substr(0, 32), "File already exists at address 0");
    EXPECT_NE(report.error.find("\n" + std::string(c.detail) + "\n"), std::string::npos) << report.error;
    EXPECT_EQ(dir.Read(kStartupFileName), theirs);
    if (c.inPlace) {
      EXPECT_EQ(dir.Listing(), "KORVANE.INI=" + theirs + "\n");
    } else {
      EXPECT_NE(dir.Read(kScratchFileName).find("&A 7,120,30\r\n"), std::string::npos);
    }
    EXPECT_FALSE(dir.Exists(kLockFileName));
  }
}

// A file whose 1Ah mark comes early in a megabyte: the lines up to the mark
// are its lines before, as the diff shows them.
TEST(SetCommand, TheLinesBeforeEndAtAnEarlyMarkOfALargeFile) {
  ScratchDirectory dir;
  const std::string file = kFile + "\x1A" + std::string(1000000, 'x');
  dir.Write(kStartupFileName, file);
  const SetReport report = SetIn(dir, DisplayKind::kSingleColourMonitor, SetOptions({{1, "120"}}, {}, true));
  EXPECT_EQ(report.status, 0) << report.error;
  EXPECT_EQ(report.before, StartupFileLines(kFile));
}

// A step that fails once the new file holds the name: the changes are in
// place and told, and the job still ends with status 1 and the error stop
// that says what was not completed.
TEST(SetCommand, AFailureAfterTheExchangeTellsTheChangesAndTheError) {
  ScratchDirectory dir;
  dir.Write(kStartupFileName, kFile);
  testing::FaultyFileSystem fileSystem(dir.path().c_str());
  fileSystem.Fail(testing::Fault{testing::FsCall::SyncDirectory, 1, EIO});
  const SetReport report = SetIn(fileSystem, DisplayKind::kSingleColourMonitor, SetOptions({{1, "120"}}));
  EXPECT_EQ(report.status, 1);
  EXPECT_EQ(report.text, "A single-colour 7 -> 120\n");
  EXPECT_EQ(report.error.substr(0, 36), "Disk Media Error at address 0012:000");
  EXPECT_NE(report.error.find("\nKORVANE.INI is the new file: the new settings are in place, but the directory could "
                              "not be flushed to the disk"),
            std::string::npos)
      << report.error;
  EXPECT_NE(dir.Read(kStartupFileName).find("&A 7,120,30\r\n"), std::string::npos);
}

// A KORVANE.INI that is the user's own link is written through: the target
// gets the new file, the link stays.
// The file's place is found once for the reading, the look and the write:
// the directory the link leads to is opened once.
TEST(SetCommand, WritesThroughAnOwnLink) {
  ScratchDirectory dir;
  std::filesystem::create_directory(dir / "real");
  dir.Write("real/KORVANE.INI", kFile);
  std::filesystem::create_symlink("real/KORVANE.INI", dir / kStartupFileName);
  testing::FaultyFileSystem fileSystem(dir.path().c_str());
  const SetReport report = SetIn(fileSystem, DisplayKind::kMultiColourMonitor, SetOptions({{1, "1/1"}}));
  std::vector<std::string> opened;
  for (const testing::RecordedCall& call : fileSystem.calls()) {
    if (call.call == testing::FsCall::OpenDirectory) opened.push_back(call.path);
  }
  EXPECT_EQ(opened, std::vector<std::string>{"real"});
  EXPECT_EQ(report.status, 0) << report.error;
  EXPECT_EQ(report.text, "A multi-colour 30 -> 17 (14/1 -> 1/1)\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / kStartupFileName));
  EXPECT_NE(dir.Read("real/KORVANE.INI").find("%C\r\n&A 7,7,17\r\n&C 15,120,31\r\n"), std::string::npos);
}

// The look before the write asks the system, through the file-system seam,
// whether the directory may be written and the lock file read: each refusal
// it gives stops the set, a dry run too, with nothing made; a lock file
// gone between the look at it and the question is no refusal.
TEST(SetCommand, TheLookAsksTheFileSystemWhetherItMayWrite) {
  struct Case {
    const char* name;
    bool lockThere;
    int nth;    // the Access call failed
    int error;
    std::string detail;  // "" when the set goes ahead
  };
  const Case cases[] = {
      {"a read-only file system", false, 1, EROFS, "the current directory is on a read-only file system; nothing written"},
      {"a directory not to be written", false, 1, EACCES,
       "the current directory cannot be written (Permission denied); nothing written"},
      {"a lock file not to be read", true, 2, EACCES,
       "KORVANE.LCK: the lock cannot be taken (Permission denied); nothing written"},
      {"a lock file gone meanwhile", true, 2, ENOENT, ""},
  };
  for (const bool dryRun : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (dryRun ? ", dry run" : ""));
      ScratchDirectory dir;
      dir.Write(kStartupFileName, kFile);
      if (c.lockThere) dir.Write(kLockFileName, "");
      const std::string listing = dir.Listing();
      testing::FaultyFileSystem fileSystem(dir.path().c_str());
      fileSystem.Fail(testing::Fault{testing::FsCall::Access, c.nth, c.error});
      const SetReport report = SetIn(fileSystem, DisplayKind::kMonochromeAdapter, SetOptions({{1, "1"}}, {}, dryRun));
      std::vector<std::string> asked;
      for (const testing::RecordedCall& call : fileSystem.calls()) {
        if (call.call == testing::FsCall::Access) asked.push_back(call.Text());
      }
      EXPECT_EQ(asked.size(), c.lockThere ? 2U : 1U);
      if (c.detail.empty()) {
        EXPECT_EQ(report.status, 0) << report.error;
        EXPECT_TRUE(report.changed);
        EXPECT_EQ(report.changes.size(), 1U);
        continue;
      }
      EXPECT_EQ(report.status, 1);
      EXPECT_EQ(report.text, "");
      EXPECT_NE(report.error.find("\n" + c.detail + "\n"), std::string::npos) << report.error;
      EXPECT_EQ(dir.Listing(), listing);
    }
  }
}

}  // namespace
}  // namespace quelt
