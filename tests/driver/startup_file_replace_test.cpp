// The writer's replace of KORVANE.INI through a fault-injecting file system:
// every call of a good write failed in turn, and the awkward disks (a
// read-only, vanished, new or linked start-up file, a stale scratch file),
// each also without the exchanging and no-replace renames.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "driver/defaults.h"
#include "driver/startup_file.h"
#include "driver/startup_file_reader.h"
#include "driver/startup_file_writer.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::FsCall;
using testing::RecordedCall;
using testing::ScratchDirectory;

// The text takes 60 bytes and the 68 1Ah bytes bring it to 128. The new file is filled up the same
// way: 82 bytes of text and 46 of 1Ah.
const std::string kOldFile =
    "KORVANE Start-up file created/revised 01-02-2025\r\n&A 1,2,3\r\n" + std::string(68, '\x1A');
// What the rig's state writes.
const std::string kNewFile = "KORVANE Start-up file created/revised 12-22-2026\r\n%E\r\n&C 120,15,78\r\n&E 112,112,0\r\n" +
                             std::string(46, '\x1A');

// One name on the disk: "absent", "link->target", "directory" or the bytes.
std::string NameState(const ScratchDirectory& dir, const std::string& name) {
  const auto path = dir / name;
  if (!dir.Exists(name)) return "absent";
  // The link test comes first because is_regular_file follows links: a link to a regular file
  // would otherwise be reported as that file's bytes.
  if (std::filesystem::is_symlink(path)) return "link->" + std::filesystem::read_symlink(path).string();
  if (!std::filesystem::is_regular_file(path)) return "directory";
  return "file:" + dir.Read(name);
}

// Reads the name's own bits without following a link, with the file type masked off. A failed
// lstat gives 0, which no scenario uses as an expected mode.
mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A run with a REPLACE flag and two changed items, over the faulty file system.
struct WriterRig {
  // The caller puts its files on the disk after this and before Write. `found` is set by hand, not
  // taken from the disk, so that a test can make the two disagree.
  WriterRig(bool found, const std::vector<Fault>& faults) {
    for (const Fault& fault : faults) fileSystem.Fail(fault);
    RunState& state = run.state;
    // The built-in values go in before the changes, or they would overwrite them.
    FillBuiltinAttributes(state);
    state.StartupFileFound = found;
    state.EditDefault = false;
    // The first index is the field's position and the second the letter counted from '@': (1, 3)
    // is the first field of &C, giving "&C 120,15,78", and (3, 5) the third of &E, giving "&E
    // 112,112,0".
    state.CurrentAttributes.at(1, 3) = 120;
    state.CurrentAttributes.at(3, 5) = 0;
  }

  // Runs the writer and notes every state KORVANE.INI passes through; gives
  // the error stop, if any.
  std::optional<ErrorStop> Write() {
    // The list starts with the state before the write, so it is never empty when the hook calls
    // back().
    iniStates = {Ini()};
    fileSystem.afterEachCall = [this](const RecordedCall&) {
      const std::string now = Ini();
      // Only changes are kept: an untouched file leaves one entry, a single replacement two.
      if (now != iniStates.back()) iniStates.push_back(now);
    };
    std::optional<ErrorStop> error;
    try {
      WriteStartupFile(run.files, run.state);
    } catch (const ErrorStop& stop) {
      error = stop;
    }
    // iniStates is declared last and so destroyed first; a hook left in place would reach it if
    // the run's destruction still made a call.
    fileSystem.afterEachCall = nullptr;
    return error;
  }

  std::string Ini() const { return NameState(dir, kStartupFileName); }

  // Declared before the file system, which is built from its path, and therefore destroyed after
  // it. The run in turn needs the machine and the file system ready.
  ScratchDirectory dir;
  FaultyFileSystem fileSystem{dir.path().c_str()};
  ScriptedMachine machine;
  Run run{machine, fileSystem};
  // KORVANE.INI before the write, then each different state it took.
  std::vector<std::string> iniStates;
};

// The failure each kind of call gets, and the message it must give.
struct InjectedError {
  FsCall call;
  int error;
  const char* message;
};

// One row for each kind of call. Different errors may share a message, as EMFILE and EMLINK do, so
// the tests compare the message for the kind of call and not the errno.
const InjectedError kInjectedErrors[] = {
    {FsCall::Open, EMFILE, "Too many files"},     {FsCall::Write, ENOSPC, "Disk full"},
    {FsCall::Fsync, EIO, "Disk Media Error"},     {FsCall::Close, EIO, "Disk Media Error"},
    {FsCall::Lstat, EACCES, "Access denied"},     {FsCall::Stat, EACCES, "Access denied"},
    {FsCall::Chmod, EPERM, "Access denied"},      {FsCall::Unlink, EROFS, "Disk Write Protect"},
    {FsCall::Rename, EROFS, "Disk Write Protect"}, {FsCall::Link, EMLINK, "Too many files"},
    {FsCall::SyncDirectory, EIO, "Disk Media Error"},
};

// Nothing is returned for a kind without a row; the test asserts on that, so a new kind of call in
// the writer needs a row here first.
std::optional<InjectedError> InjectedFor(FsCall call) {
  for (const InjectedError& injected : kInjectedErrors) {
    if (injected.call == call) return injected;
  }
  return std::nullopt;
}

// The renames unsupported: every one with this flag fails with this errno.
std::vector<Fault> Unsupported(unsigned flags, int error) { return {Fault{FsCall::Rename, 0, error, flags}}; }

// Refused calls are recorded too, so without the failed check an exchange that gave EINVAL would
// pass for the one that placed the file.
bool PutsFileInPlace(const RecordedCall& call) {
  return !call.failed && (call.call == FsCall::Rename || call.call == FsCall::Link);
}

// A clean write first records its calls. Then the write is repeated once for each recorded call
// with just that call failing, which works because a run makes the same calls up to its fault.
TEST(StartupFileReplace, EveryFailingCallLeavesTheOldOrTheNewFileWhole) {
  struct Setup {
    const char* name;
    // Decides both whether the old file is written to the disk and whether the run believes it
    // found one.
    bool oldFile;
    std::vector<Fault> standing;
    std::string placingCall;  // the one call that changes KORVANE.INI
  };
  // Without the exchange the writer falls back to a plain rename, which replaces the old file.
  // Without the no-replace rename it uses a link, which, like that rename, fails if the name
  // already exists.
  const std::vector<Setup> setups = {
      {"replacing by exchange", true, {}, "Rename KORVANE.XNI KORVANE.INI flags 2"},
      {"replacing, exchange gives EINVAL", true, Unsupported(RENAME_EXCHANGE, EINVAL),
       "Rename KORVANE.XNI KORVANE.INI flags 0"},
      {"replacing, exchange gives ENOSYS", true, Unsupported(RENAME_EXCHANGE, ENOSYS),
       "Rename KORVANE.XNI KORVANE.INI flags 0"},
      {"first file by no-replace rename", false, {}, "Rename KORVANE.XNI KORVANE.INI flags 1"},
      {"first file, no-replace gives EINVAL", false, Unsupported(RENAME_NOREPLACE, EINVAL),
       "Link KORVANE.XNI KORVANE.INI"},
      {"first file, no-replace gives ENOSYS", false, Unsupported(RENAME_NOREPLACE, ENOSYS),
       "Link KORVANE.XNI KORVANE.INI"},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    WriterRig clean(setup.oldFile, setup.standing);
    if (setup.oldFile) clean.dir.Write(kStartupFileName, kOldFile);
    ASSERT_FALSE(clean.Write().has_value());
    // The whole directory is compared, so a scratch file left behind fails here as well.
    ASSERT_EQ(clean.dir.Listing(), "KORVANE.INI=" + kNewFile + "\n");
    const std::vector<RecordedCall> calls = clean.fileSystem.calls();
    const auto placing = std::find_if(calls.begin(), calls.end(), PutsFileInPlace);
    ASSERT_NE(placing, calls.end());
    EXPECT_EQ(placing->Text(), setup.placingCall);
    const size_t placingIndex = static_cast<size_t>(placing - calls.begin());
    // The new name must survive a power cut.
    EXPECT_TRUE(std::any_of(placing + 1, calls.end(),
                            [](const RecordedCall& call) { return call.call == FsCall::SyncDirectory; }));

    // A fault is counted among calls of its own kind, from 1: if the fifth call overall is the
    // second Write, it is failed as Write number 2.
    std::map<FsCall, int> seen;
    for (size_t index = 0; index < calls.size(); ++index) {
      const RecordedCall& call = calls[index];
      const int nth = ++seen[call.call];
      const auto injected = InjectedFor(call.call);
      ASSERT_TRUE(injected.has_value()) << call.Text();
      SCOPED_TRACE(call.Text() + " fails with " + std::strerror(injected->error));
      std::vector<Fault> faults = {Fault{call.call, nth, injected->error}};
      // The standing faults stay, so the run takes the same fallback. A refused exchange is itself
      // a recorded call and gets its turn: both faults then fit it, and the injected error's
      // message must come out.
      faults.insert(faults.end(), setup.standing.begin(), setup.standing.end());
      WriterRig rig(setup.oldFile, faults);
      if (setup.oldFile) rig.dir.Write(kStartupFileName, kOldFile);
      const std::string before = rig.Ini();
      const auto error = rig.Write();
      // Failures after the new file is in place must be reported too, not only those that prevent
      // the replacement.
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->message, injected->message);
      EXPECT_EQ(error->place.module, 0x0012);
      // The placing call counts as before: if it has index 7, failures at 0 to 7 leave the old
      // state and those from 8 on the new file.
      EXPECT_EQ(rig.Ini(), index <= placingIndex ? before : "file:" + kNewFile);
      // Two states at most means that the name never passed through a missing or half-written file
      // on the way.
      EXPECT_LE(rig.iniStates.size(), 2u);
    }
  }
}

TEST(StartupFileReplace, AwkwardDisksGiveTheSameResultsOnEveryRenamePath) {
  const std::string oldEntry = "KORVANE.INI=" + kOldFile + "\n";
  const std::string newEntry = "KORVANE.INI=" + kNewFile + "\n";
  // A refused replacement leaves the finished new file under the scratch name.
  const std::string scratchEntry = "KORVANE.XNI=" + kNewFile + "\n";
  struct Scenario {
    const char* name;
    // What the run believes from its start; prepare sets what the disk really holds when the write
    // begins.
    bool found;
    std::function<void(const ScratchDirectory&)> prepare;
    std::string message;  // "" for the normal end
    std::string listing;  // the directory afterwards
    mode_t iniMode = 0;   // checked when not 0
  };
  const auto oldFileWithMode = [](mode_t mode) {
    // The mode is captured by value because the inner function is called long after the outer one
    // has returned.
    return [mode](const ScratchDirectory& dir) {
      dir.Write(kStartupFileName, kOldFile);
      // Set after the write, since a file without write permission could not be filled and the
      // bits of a new file depend on the umask.
      std::filesystem::permissions(dir / kStartupFileName, static_cast<std::filesystem::perms>(mode));
    };
  };
  const auto scratchLinkedToOther = [](const ScratchDirectory& dir) {
    dir.Write("OTHER.TXT", "other");
    std::filesystem::create_symlink("OTHER.TXT", dir / kScratchFileName);
  };
  // Any write bit allows the replacement: 0424 has the group's and is replaced, while 0500 has
  // none and is refused.
  const std::vector<Scenario> scenarios = {
      {"read-only old file", true, oldFileWithMode(0444), "File already exists", oldEntry + scratchEntry, 0444},
      {"old file without any write bit", true, oldFileWithMode(0500), "File already exists", oldEntry + scratchEntry,
       0500},
      {"one write bit is enough to replace it", true, oldFileWithMode(0424), "", newEntry, 0424},
      {"the new file takes the old file's bits", true, oldFileWithMode(0640), "", newEntry, 0640},
      {"a start-up file appeared since start", false, oldFileWithMode(0644), "File already exists",
       oldEntry + scratchEntry},
      {"the old file vanished since start", true, [](const ScratchDirectory&) {}, "File not found", scratchEntry},
      {"the old file became a directory", true,
       [](const ScratchDirectory& dir) { std::filesystem::create_directory(dir / kStartupFileName); },
       "File not found", "KORVANE.INI/\n" + scratchEntry},
      {"stale scratch file, replacing", true,
       [&](const ScratchDirectory& dir) {
         dir.Write(kStartupFileName, kOldFile);
         dir.Write(kScratchFileName, "stale");
       },
       "", newEntry},
      {"stale scratch file, first file", false,
       [](const ScratchDirectory& dir) { dir.Write(kScratchFileName, "stale"); }, "", newEntry},
      {"scratch name links to another file, replacing", true,
       [&](const ScratchDirectory& dir) {
         dir.Write(kStartupFileName, kOldFile);
         scratchLinkedToOther(dir);
       },
       "", newEntry + "OTHER.TXT=other\n"},
      {"scratch name links to another file, first file", false, scratchLinkedToOther, "",
       newEntry + "OTHER.TXT=other\n"},
      {"old file is a link: it is replaced, its target keeps", true,
       [&](const ScratchDirectory& dir) {
         dir.Write("TARGET.INI", kOldFile);
         // The mode expected of the new file is 0640, so the bits must come from the link's target
         // although the link itself is replaced.
         std::filesystem::permissions(dir / "TARGET.INI", static_cast<std::filesystem::perms>(0640));
         std::filesystem::create_symlink("TARGET.INI", dir / kStartupFileName);
       },
       "", newEntry + "TARGET.INI=" + kOldFile + "\n", 0640},
      {"old file is a dangling link", true,
       [](const ScratchDirectory& dir) { std::filesystem::create_symlink("GONE.INI", dir / kStartupFileName); },
       "File not found", "KORVANE.INI->GONE.INI\n" + scratchEntry},
  };
  struct Variant {
    const char* name;
    std::vector<Fault> faults;
    size_t writeLimit = 0;
  };
  // The last variant limits writes to 5 bytes, so the 128 bytes need at least 26 of them, and the
  // second is interrupted. The results must still match, so EINTR may not end as an error stop.
  const std::vector<Variant> variants = {
      {"all renames", {}},
      {"renames with flags give EINVAL",
       {Fault{FsCall::Rename, 0, EINVAL, RENAME_EXCHANGE}, Fault{FsCall::Rename, 0, EINVAL, RENAME_NOREPLACE}}},
      {"renames with flags give ENOSYS",
       {Fault{FsCall::Rename, 0, ENOSYS, RENAME_EXCHANGE}, Fault{FsCall::Rename, 0, ENOSYS, RENAME_NOREPLACE}}},
      {"short and interrupted writes", {Fault{FsCall::Write, 2, EINTR}}, 5},
  };
  for (const Variant& variant : variants) {
    SCOPED_TRACE(variant.name);
    for (const Scenario& scenario : scenarios) {
      SCOPED_TRACE(scenario.name);
      WriterRig rig(scenario.found, variant.faults);
      rig.fileSystem.LimitWrites(variant.writeLimit);
      // Runs after the rig has made its directory and before Write notes the first state, so the
      // preparation does not count as a change.
      scenario.prepare(rig.dir);
      const auto error = rig.Write();
      EXPECT_EQ(error ? error->message : "", scenario.message);
      // Without an error stop this compares the number with itself, so it checks only the stops.
      EXPECT_EQ(error ? error->place.module : 0x0012, 0x0012);
      EXPECT_EQ(rig.dir.Listing(), scenario.listing);
      if (scenario.iniMode != 0) {
        EXPECT_EQ(ModeOf(rig.dir / kStartupFileName), scenario.iniMode);
      }
      EXPECT_LE(rig.iniStates.size(), 2u);
    }
  }
}

}  // namespace
}  // namespace quelt
