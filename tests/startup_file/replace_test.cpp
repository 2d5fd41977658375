// The writer's replace of KORVANE.INI through a fault-injecting file system:
// every call of a good write failed in turn, every call followed by another
// object put in the scratch name's place, the awkward disks (a read-only,
// vanished, changed, new, hard-linked or linked start-up file, a stale
// scratch file), each also without the exchanging and no-replace renames;
// and the writers' lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>

#include "platform/signal_removals.h"
#include "shared/defaults.h"
#include "startup_file/change.h"
#include "startup_file/common.h"
#include "startup_file/lock.h"
#include "startup_file/reader.h"
#include "startup_file/replace.h"
#include "startup_file/writer.h"
#include "tests/support/faulty_file_system.h"
#include "tests/support/scratch.h"

namespace quelt {
namespace {

using testing::Fault;
using testing::FaultyFileSystem;
using testing::FsCall;
using testing::RecordedCall;
using testing::ScratchDirectory;

const std::string kOldFile =
    "KORVANE Start-up file created/revised 01-02-2025\r\n&A 1,2,3\r\n" + std::string(68, '\x1A');
// What the rig's state writes.
const std::string kNewFile = "KORVANE Start-up file created/revised 12-22-2026\r\n%E\r\n&C 120,15,78\r\n&E 112,112,0\r\n" +
                             std::string(46, '\x1A');

// One name on the disk: "absent", "link->target", "directory" or the bytes.
std::string NameState(const ScratchDirectory& dir, const std::string& name) {
  const auto path = dir / name;
  if (!dir.Exists(name)) return "absent";
  if (std::filesystem::is_symlink(path)) return "link->" + std::filesystem::read_symlink(path).string();
  if (!std::filesystem::is_regular_file(path)) return "directory";
  return "file:" + dir.Read(name);
}

// `bytes` with the byte at `at` changed as the tests change it in place.
std::string Changed(std::string bytes, size_t at) {
  bytes[at] = bytes[at] == '9' ? '8' : '9';
  return bytes;
}

mode_t ModeOf(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A run with a REPLACE flag and two changed items, over the faulty file system.
struct WriterRig {
  WriterRig(bool found, const std::vector<Fault>& faults) {
    for (const Fault& fault : faults) fileSystem.Fail(fault);
    RunState& state = run.state;
    FillBuiltinAttributes(state);
    state.startupFileFound = found;
    state.editMode = EditMode::kReplace;
    state.currentAttributes.at(DisplayKind::kMonochromeAdapter, 3) = 120;
    state.currentAttributes.at(DisplayKind::kMultiColourMonitor, 5) = 0;
  }

  // Runs the writer and notes every state KORVANE.INI passes through; gives
  // the error stop, if any. A file found at start is first taken as read,
  // then `afterRead` may change the disk.
  std::optional<ErrorStop> Write(const std::function<void(const ScratchDirectory&)>& afterRead = {}) {
    struct stat info {};
    if (run.state.startupFileFound && ::stat((dir / kStartupFileName).c_str(), &info) == 0) {
      run.state.startupFileRead = IdentityOf(info);
      // As the reader leaves the digest of the bytes it read: all of them,
      // or (a 1Ah mark early in a large file) only the first piece, when the
      // file is then known by its status alone.
      if (S_ISREG(info.st_mode)) {
        const std::string bytes = dir.Read(kStartupFileName);
        ByteHasher hasher;
        hasher.Add(bytes.data(), readsWhole ? bytes.size() : bytes.size() / 2);
        run.state.startupFileDigest = DigestOf(hasher);
      }
    }
    if (afterRead) afterRead(dir);
    iniStates = {Ini()};
    fileSystem.afterEachCall = [this](const RecordedCall& call) {
      if (between) between(call);
      const std::string now = Ini();
      if (now != iniStates.back()) iniStates.push_back(now);
    };
    std::optional<ErrorStop> error;
    try {
      error = WriteStartupFile(run.files, run.state);
      placed = true;
    } catch (const ErrorStop& stop) {
      error = stop;
      placed = false;
    }
    fileSystem.afterEachCall = nullptr;
    return error;
  }

  std::string Ini() const { return NameState(dir, kStartupFileName); }

  ScratchDirectory dir;
  FaultyFileSystem fileSystem{dir.path().c_str()};
  ScriptedMachine machine;
  Run run{machine, fileSystem};
  // KORVANE.INI before the write, then each different state it took.
  std::vector<std::string> iniStates;
  // The writer said that the new file holds the name (with or without an
  // error stop for what could not be completed after that).
  bool placed = false;
  // Runs after each call of the write, before KORVANE.INI is looked at.
  std::function<void(const RecordedCall&)> between;
  bool readsWhole = true;
};

// The failure each kind of call gets, and the message it must give.
struct InjectedError {
  FsCall call;
  int error;
  const char* message;
};

const InjectedError kInjectedErrors[] = {
    {FsCall::Open, EMFILE, "Too many files"},        {FsCall::Write, ENOSPC, "Disk full"},
    {FsCall::Read, EIO, "Disk Media Error"},
    {FsCall::Fsync, EIO, "Disk Media Error"},        {FsCall::Close, EIO, "Disk Media Error"},
    {FsCall::Dup, EMFILE, "Too many files"},         {FsCall::Fstat, EIO, "Disk Media Error"},
    {FsCall::Fchmod, EPERM, "Access denied"},        {FsCall::Fchown, EPERM, ""},
    {FsCall::Flock, ENOLCK, "Disk Media Error"},     {FsCall::Flistxattr, EIO, "Disk Media Error"},
    {FsCall::Fgetxattr, EIO, "Disk Media Error"},    {FsCall::Fsetxattr, ENOSPC, "Disk full"},
    {FsCall::Lstat, EACCES, "Access denied"},        {FsCall::Stat, EACCES, "Access denied"},
    {FsCall::ReadlinkOf, EIO, "Disk Media Error"},     {FsCall::Unlink, EROFS, "Disk Write Protect"},
    {FsCall::Rename, EROFS, "Disk Write Protect"},   {FsCall::Link, EMLINK, "Too many files"},
    {FsCall::SyncDirectory, EIO, "Disk Media Error"}, {FsCall::OpenDirectory, EACCES, "Access denied"},
    {FsCall::Fremovexattr, EIO, "Disk Media Error"},  {FsCall::LinkDescriptor, EMLINK, "Too many files"},
};

// Failures that do not end the run: an owner the program may not give (""
// above), the lock's release once the new file is in place, the close of
// the old file's read-only descriptor, and the close of an unnamed lock
// file given up for a named one (opened as ".").
bool Tolerated(const RecordedCall& call, const InjectedError& injected, bool afterPlacing) {
  if (injected.message[0] == '\0') return true;
  if (call.path == kLockFileName && afterPlacing) return true;
  return call.call == FsCall::Close && (call.path == kStartupFileName || call.path == ".");
}

std::optional<InjectedError> InjectedFor(FsCall call) {
  for (const InjectedError& injected : kInjectedErrors) {
    if (injected.call == call) return injected;
  }
  return std::nullopt;
}

// The renames unsupported: every one with this flag fails with this errno.
std::vector<Fault> Unsupported(unsigned flags, int error) { return {Fault{FsCall::Rename, 0, error, flags}}; }

// A disk like FAT through FUSE: no owners, no modes, no naming of an
// unnamed file (as without /proc), no hard links, and with `flags` the
// renames that carry them refused.
std::vector<Fault> FatDisk(unsigned flags) {
  return {Fault{FsCall::Fchown, 0, ENOSYS},       Fault{FsCall::Fchmod, 0, ENOSYS},
          Fault{FsCall::LinkDescriptor, 0, ENOENT}, Fault{FsCall::Link, 0, EPERM},
          Fault{FsCall::Rename, 0, EINVAL, flags}};
}

bool PutsFileInPlace(const RecordedCall& call) {
  return !call.failed && (call.call == FsCall::Rename || call.call == FsCall::Link);
}

TEST(StartupFileReplace, EveryFailingCallLeavesTheOldOrTheNewFileWhole) {
  struct Setup {
    const char* name;
    bool oldFile;
    std::vector<Fault> standing;
    std::string placingCall;  // the one call that changes KORVANE.INI
  };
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
      {"first file on a FAT-like disk", false, FatDisk(RENAME_NOREPLACE), "Rename KORVANE.XNI KORVANE.INI flags 0"},
      {"replacing on a FAT-like disk", true, FatDisk(RENAME_EXCHANGE), "Rename KORVANE.XNI KORVANE.INI flags 0"},
  };
  for (const Setup& setup : setups) {
    SCOPED_TRACE(setup.name);
    WriterRig clean(setup.oldFile, setup.standing);
    if (setup.oldFile) clean.dir.Write(kStartupFileName, kOldFile);
    ASSERT_FALSE(clean.Write().has_value());
    ASSERT_EQ(clean.dir.Listing(), "KORVANE.INI=" + kNewFile + "\n");
    const std::vector<RecordedCall> calls = clean.fileSystem.calls();
    const auto placing = std::find_if(calls.begin(), calls.end(), PutsFileInPlace);
    ASSERT_NE(placing, calls.end());
    EXPECT_EQ(placing->Text(), setup.placingCall);
    const size_t placingIndex = static_cast<size_t>(placing - calls.begin());
    // The new name must survive a power cut.
    EXPECT_TRUE(std::any_of(placing + 1, calls.end(),
                            [](const RecordedCall& call) { return call.call == FsCall::SyncDirectory; }));

    std::map<FsCall, int> seen;
    for (size_t index = 0; index < calls.size(); ++index) {
      const RecordedCall& call = calls[index];
      const int nth = ++seen[call.call];
      const auto injected = InjectedFor(call.call);
      ASSERT_TRUE(injected.has_value()) << call.Text();
      SCOPED_TRACE(call.Text() + " fails with " + std::strerror(injected->error));
      std::vector<Fault> faults = {Fault{call.call, nth, injected->error}};
      faults.insert(faults.end(), setup.standing.begin(), setup.standing.end());
      WriterRig rig(setup.oldFile, faults);
      if (setup.oldFile) rig.dir.Write(kStartupFileName, kOldFile);
      const std::string before = rig.Ini();
      const auto error = rig.Write();
      EXPECT_LE(rig.iniStates.size(), 2u);
      if (Tolerated(call, *injected, index > placingIndex)) {
        EXPECT_FALSE(error.has_value()) << error->Line() << " " << error->detail;
        EXPECT_EQ(rig.Ini(), "file:" + kNewFile);
        continue;
      }
      ASSERT_TRUE(error.has_value());
      EXPECT_EQ(error->message(), injected->message);
      EXPECT_EQ(error->place.module, 0x0012);
      // No stop leaves a file unnamed: the lock file always goes, and a
      // scratch file left is one the message names (the new settings, the
      // old file kept, or what could not be done with it).
      EXPECT_FALSE(rig.dir.Exists(kLockFileName));
      if (rig.dir.Exists(kScratchFileName)) {
        EXPECT_NE(error->detail.find(kScratchFileName), std::string::npos)
            << NameState(rig.dir, kScratchFileName) << " left; " << error->detail;
      }
      EXPECT_EQ(rig.Ini(), index <= placingIndex ? before : "file:" + kNewFile);
      // Once the new file has the name, the message says so, and says what
      // could not be done; or, where the name could not be looked at, that
      // nobody can say.
      if (index <= placingIndex) {
        EXPECT_FALSE(rig.placed);
      } else if (rig.placed) {
        EXPECT_EQ(error->detail.rfind("KORVANE.INI is the new file: the new settings are in place", 0), 0u)
            << error->detail;
      } else {
        EXPECT_NE(error->detail.find("whether it holds the new settings is not known"), std::string::npos)
            << error->detail;
      }
    }
  }
}

TEST(StartupFileReplace, AwkwardDisksGiveTheSameResultsOnEveryRenamePath) {
  const std::string oldEntry = "KORVANE.INI=" + kOldFile + "\n";
  const std::string newEntry = "KORVANE.INI=" + kNewFile + "\n";
  const std::string scratchEntry = "KORVANE.XNI=" + kNewFile + "\n";
  using Change = std::function<void(const ScratchDirectory&)>;
  struct Scenario {
    const char* name;
    bool found;
    Change prepare;
    std::string message;  // "" for the normal end
    std::string listing;  // the directory afterwards
    mode_t mode = 0;      // of modeOf afterwards, checked when not 0
    Change afterRead = {};
    std::string modeOf = kStartupFileName;
    bool readsWhole = true;  // the reading took every byte, not up to an early 1Ah mark only
  };
  const auto oldFileWithMode = [](mode_t mode) {
    return [mode](const ScratchDirectory& dir) {
      dir.Write(kStartupFileName, kOldFile);
      std::filesystem::permissions(dir / kStartupFileName, static_cast<std::filesystem::perms>(mode));
    };
  };
  const auto scratchLinkedToOther = [](const ScratchDirectory& dir) {
    dir.Write("OTHER.TXT", "other");
    std::filesystem::create_symlink("OTHER.TXT", dir / kScratchFileName);
  };
  const auto oldFile = [](const ScratchDirectory& dir) { dir.Write(kStartupFileName, kOldFile); };
  // Larger than the pieces the check reads at a time.
  const std::string bigOldFile = kOldFile + std::string(70000, ';') + "\r\n";
  // One byte of KORVANE.INI written in place, its size and times put back
  // (as a write through a shared mapping may leave them).
  const auto inPlace = [](size_t at) {
    return [at](const ScratchDirectory& dir) {
      const auto path = dir / kStartupFileName;
      struct stat before {};
      ASSERT_EQ(::stat(path.c_str(), &before), 0);
      const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      char byte = 0;
      ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(at)), 1);
      byte = byte == '9' ? '8' : '9';
      ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(at)), 1);
      ::close(fd);
      const struct timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    };
  };
  const auto linkedOldFile = [](const std::string& target) {
    return [target](const ScratchDirectory& dir) {
      std::filesystem::create_directories((dir / target).parent_path());
      dir.Write(target, kOldFile);
      std::filesystem::permissions(dir / target, static_cast<std::filesystem::perms>(0640));
      std::filesystem::create_symlink(target, dir / kStartupFileName);
    };
  };
  const std::vector<Scenario> scenarios = {
      {"read-only old file", true, oldFileWithMode(0444), "File already exists", oldEntry + scratchEntry, 0444},
      {"old file without any write bit", true, oldFileWithMode(0500), "File already exists", oldEntry + scratchEntry,
       0500},
      {"one write bit is enough to replace it", true, oldFileWithMode(0424), "", newEntry, 0424},
      {"the new file takes the old file's bits", true, oldFileWithMode(0640), "", newEntry, 0640},
      {"but not its set-user-ID and set-group-ID bits", true, oldFileWithMode(06755), "", newEntry, 0755},
      {"a start-up file appeared since start", false, oldFileWithMode(0644), "File already exists",
       oldEntry + scratchEntry},
      {"the old file vanished since start", true, [](const ScratchDirectory&) {}, "File not found", scratchEntry},
      {"the old file became a directory", true,
       [](const ScratchDirectory& dir) { std::filesystem::create_directory(dir / kStartupFileName); },
       "File not found", "KORVANE.INI/\n" + scratchEntry},
      {"the old file was written to since it was read", true, oldFile, "File already exists",
       "KORVANE.INI=" + kOldFile + "more\n" + scratchEntry, 0, [](const ScratchDirectory& dir) {
         dir.Write(kStartupFileName, kOldFile + "more");
       }},
      {"another file took the old file's name since it was read", true, oldFile, "File already exists",
       "KORVANE.INI=other\n" + scratchEntry, 0, [](const ScratchDirectory& dir) {
         dir.Write("OTHER.INI", "other");
         std::filesystem::rename(dir / "OTHER.INI", dir / kStartupFileName);
       }},
      {"the old file's time changed since it was read: its bytes decide", true, oldFile, "", newEntry, 0,
       [](const ScratchDirectory& dir) {
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (dir / kStartupFileName).c_str(), times, 0), 0);
       }},
      {"a file read up to an early mark only: its time changed since it was read", true, oldFile, "File already exists",
       oldEntry + scratchEntry, 0, [](const ScratchDirectory& dir) {
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
         ASSERT_EQ(::utimensat(AT_FDCWD, (dir / kStartupFileName).c_str(), times, 0), 0);
       }, kStartupFileName, false},
      {"a file read up to an early mark only: its bits changed since it was read", true, oldFile, "File already exists",
       oldEntry + scratchEntry, 0, [](const ScratchDirectory& dir) {
         ::chmod((dir / kStartupFileName).c_str(), 0600);
       }, kStartupFileName, false},
      {"a file read up to an early mark only, unchanged since it was read", true, oldFile, "", newEntry, 0, {},
       kStartupFileName, false},
      {"written in place since it was read, size and times put back", true, oldFile, "File already exists",
       "KORVANE.INI=" + Changed(kOldFile, 53) + "\n" + scratchEntry, 0, inPlace(53)},
      {"its last byte written in place since it was read", true, oldFile, "File already exists",
       "KORVANE.INI=" + Changed(kOldFile, kOldFile.size() - 1) + "\n" + scratchEntry, 0, inPlace(kOldFile.size() - 1)},
      {"a file of many pieces written in place in its last one", true,
       [&](const ScratchDirectory& dir) { dir.Write(kStartupFileName, bigOldFile); }, "File already exists",
       "KORVANE.INI=" + Changed(bigOldFile, bigOldFile.size() - 2) + "\n" + scratchEntry, 0,
       inPlace(bigOldFile.size() - 2)},
      {"a file of many pieces unchanged since it was read", true,
       [&](const ScratchDirectory& dir) { dir.Write(kStartupFileName, bigOldFile); }, "", newEntry},
      {"only the bits changed since it was read: the new file takes them", true, oldFile, "", newEntry, 0600,
       [](const ScratchDirectory& dir) { ::chmod((dir / kStartupFileName).c_str(), 0600); }},
      {"a user attribute set since it was read", true, oldFile, "", newEntry, 0,
       [](const ScratchDirectory& dir) {
         // Where the file system keeps none, the change is only of the time.
         if (::setxattr((dir / kStartupFileName).c_str(), "user.x", "1", 1, 0) != 0) {
           const struct timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_NOW}};
           ::utimensat(AT_FDCWD, (dir / kStartupFileName).c_str(), times, 0);
         }
       }},
      {"a hard link made since it was read", true, oldFile, "", "COPY.INI=" + kOldFile + "\n" + newEntry, 0,
       [](const ScratchDirectory& dir) {
         std::filesystem::create_hard_link(dir / kStartupFileName, dir / "COPY.INI");
       }},
      {"the old file's other hard link keeps the old content", true,
       [](const ScratchDirectory& dir) {
         dir.Write(kStartupFileName, kOldFile);
         std::filesystem::create_hard_link(dir / kStartupFileName, dir / "COPY.INI");
       },
       "", "COPY.INI=" + kOldFile + "\n" + newEntry},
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
      {"a lock file left behind is taken and removed", true,
       [](const ScratchDirectory& dir) {
         dir.Write(kStartupFileName, kOldFile);
         dir.Write(kLockFileName, "");
       },
       "", newEntry},
      {"a lock file that is a link is not followed", true,
       [](const ScratchDirectory& dir) {
         dir.Write(kStartupFileName, kOldFile);
         dir.Write("OTHER.TXT", "other");
         std::filesystem::create_symlink("OTHER.TXT", dir / kLockFileName);
       },
       "File already exists", "KORVANE.INI=" + kOldFile + "\nKORVANE.LCK->OTHER.TXT\nOTHER.TXT=other\n"},
      {"old file is a link: its target is replaced, the link stays", true, linkedOldFile("TARGET.INI"), "",
       "KORVANE.INI->TARGET.INI\nTARGET.INI=" + kNewFile + "\n", 0640, {}, "TARGET.INI"},
      {"old file is a link into another directory: replaced there", true, linkedOldFile("sub/TARGET.INI"), "",
       "KORVANE.INI->sub/TARGET.INI\nsub/\n", 0640, {}, "sub/TARGET.INI"},
      {"old file moved behind a link since it was read: the same file, replaced", true, oldFile, "",
       "KORVANE.INI->TARGET.INI\nTARGET.INI=" + kNewFile + "\n", 0, [](const ScratchDirectory& dir) {
         std::filesystem::rename(dir / kStartupFileName, dir / "TARGET.INI");
         std::filesystem::create_symlink("TARGET.INI", dir / kStartupFileName);
       }},
      {"old file is a dangling link", true,
       [](const ScratchDirectory& dir) { std::filesystem::create_symlink("GONE.INI", dir / kStartupFileName); },
       "File not found", "KORVANE.INI->GONE.INI\n" + scratchEntry},
      {"a dangling link with no file at start is left alone", false,
       [](const ScratchDirectory& dir) { std::filesystem::create_symlink("GONE.INI", dir / kStartupFileName); },
       "File already exists", "KORVANE.INI->GONE.INI\n" + scratchEntry},
  };
  struct Variant {
    const char* name;
    std::vector<Fault> faults;
    size_t writeLimit = 0;
  };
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
      rig.readsWhole = scenario.readsWhole;
      rig.fileSystem.LimitWrites(variant.writeLimit);
      scenario.prepare(rig.dir);
      const auto error = rig.Write(scenario.afterRead);
      EXPECT_EQ(error ? error->message() : "", scenario.message) << (error ? error->detail : "");
      EXPECT_EQ(error ? error->place.module : 0x0012, 0x0012);
      EXPECT_EQ(rig.dir.Listing(), scenario.listing);
      if (scenario.mode != 0) {
        EXPECT_EQ(ModeOf(rig.dir / scenario.modeOf), scenario.mode);
      }
      if (scenario.modeOf != kStartupFileName) {
        EXPECT_EQ(rig.dir.Read(scenario.modeOf), kNewFile);
      }
      EXPECT_LE(rig.iniStates.size(), 2u);
    }
  }
}

// Another object in the scratch name's place after any one call of a write,
// as a second user of the directory could put there: the program's own file
// moved aside, then a link to a file outside, a file, a directory or a FIFO.
// The outside file is never touched, the start-up name ends with the old
// file or the new one and never with the intruder, and a run that ends
// normally has the new file in place. The one instant where the intruder
// passes through the start-up name is between the last look at the scratch
// name and the exchange; the exchange is then undone at once.
TEST(StartupFileReplace, AnotherObjectInTheScratchNameAtAnyMomentIsNeverKept) {
  enum class Intruder { kLink, kFile, kDirectory, kFifo };
  const std::vector<std::pair<Intruder, const char*>> intruders = {
      {Intruder::kLink, "a link to a file outside"},
      {Intruder::kFile, "a file"},
      {Intruder::kDirectory, "a directory"},
      {Intruder::kFifo, "a FIFO"}};
  const auto intrude = [](const ScratchDirectory& dir, Intruder intruder) {
    const auto scratch = dir / kScratchFileName;
    std::error_code ignored;
    if (dir.Exists(kScratchFileName)) std::filesystem::rename(scratch, dir / "MOVED.XNI", ignored);
    switch (intruder) {
      case Intruder::kLink: std::filesystem::create_symlink(dir.path() / "outside" / "PROGRAM", scratch); break;
      case Intruder::kFile: dir.Write(kScratchFileName, "intruder"); break;
      case Intruder::kDirectory: std::filesystem::create_directory(scratch); break;
      case Intruder::kFifo: ASSERT_EQ(::mkfifo(scratch.c_str(), 0666), 0); break;
    }
  };
  for (const bool found : {true, false}) {
    SCOPED_TRACE(found ? "replacing the old file" : "first file");
    WriterRig clean(found, {});
    if (found) clean.dir.Write(kStartupFileName, kOldFile);
    ASSERT_FALSE(clean.Write().has_value());
    const std::vector<RecordedCall> calls = clean.fileSystem.calls();
    const auto placing = std::find_if(calls.begin(), calls.end(), PutsFileInPlace);
    ASSERT_NE(placing, calls.end());
    const auto lastLook = std::find_if(std::make_reverse_iterator(placing), calls.rend(), [](const RecordedCall& call) {
      return call.call == FsCall::Lstat && call.path == kScratchFileName;
    });
    ASSERT_NE(lastLook, calls.rend());
    const size_t windowStart = static_cast<size_t>(calls.rend() - lastLook) - 1;
    const size_t placingIndex = static_cast<size_t>(placing - calls.begin());
    const std::string before = found ? "file:" + kOldFile : "absent";

    for (size_t moment = 0; moment < calls.size(); ++moment) {
      for (const auto& [intruder, intruderName] : intruders) {
        SCOPED_TRACE(std::string(intruderName) + " after call " + std::to_string(moment) + ", " + calls[moment].Text());
        WriterRig rig(found, {});
        if (found) rig.dir.Write(kStartupFileName, kOldFile);
        std::filesystem::create_directory(rig.dir / "outside");
        rig.dir.Write("outside/PROGRAM", "program");
        std::filesystem::permissions(rig.dir / "outside/PROGRAM", static_cast<std::filesystem::perms>(0755));
        size_t seen = 0;
        bool intruded = false;
        rig.between = [&](const RecordedCall&) {
          if (seen++ == moment && !intruded) {
            intruded = true;
            intrude(rig.dir, intruder);
          }
        };
        const auto error = rig.Write();
        EXPECT_EQ(rig.dir.Read("outside/PROGRAM"), "program");
        EXPECT_EQ(ModeOf(rig.dir / "outside/PROGRAM"), 0755u);
        const std::string end = rig.Ini();
        EXPECT_TRUE(end == before || end == "file:" + kNewFile) << end;
        if (!error) {
          EXPECT_EQ(end, "file:" + kNewFile);
        }
        if (error) {
          EXPECT_TRUE(error->message() == "File already exists" || error->message() == "Bad file name")
              << error->Line() << " " << error->detail;
        }
        const bool passedThrough = std::any_of(rig.iniStates.begin(), rig.iniStates.end(), [&](const std::string& state) {
          return state != before && state != "file:" + kNewFile;
        });
        EXPECT_EQ(passedThrough, moment >= windowStart && moment < placingIndex)
            << "start-up name took: " << rig.iniStates.back();
        if (moment >= windowStart && moment < placingIndex) {
          EXPECT_EQ(end, before);
        }
      }
    }
  }
}

TEST(WriterLock, ASecondWriterGivesUpAfterItsPatienceAndTouchesNothing) {
  ScratchDirectory dir;
  PosixFileSystem fileSystem(dir.path().c_str());
  const int holder = ::open((dir / kLockFileName).c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  struct stat held {};
  ASSERT_EQ(::fstat(holder, &held), 0);
  const auto start = std::chrono::steady_clock::now();
  try {
    const WriterLock lock(fileSystem, std::chrono::milliseconds(300));
    ADD_FAILURE() << "the lock was taken while held";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.message(), "File already open");
    EXPECT_EQ(stop.detail,
              "KORVANE.LCK: held by another process: see lslocks; gave up waiting after 300 ms");
  }
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  struct stat after {};
  ASSERT_EQ(::lstat((dir / kLockFileName).c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, held.st_ino);
  ::close(holder);
}

// The first writer removes the lock file as it ends; a second that was
// waiting on that file must not take the lock on it, but on the name's file.
TEST(WriterLock, ALockOnAFileNoLongerNamedIsNotTrusted) {
  ScratchDirectory dir;
  PosixFileSystem fileSystem(dir.path().c_str());
  const std::string path = (dir / kLockFileName).string();
  const int first = ::open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0444);
  ASSERT_GE(first, 0);
  ASSERT_EQ(::flock(first, LOCK_EX), 0);
  std::thread finishing([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    ::unlink(path.c_str());
    ::close(first);
  });
  {
    const WriterLock lock(fileSystem, std::chrono::seconds(5));
    finishing.join();
    struct stat named {};
    ASSERT_EQ(::lstat(path.c_str(), &named), 0);
    EXPECT_EQ(named.st_ino, lock.identity().st_ino);
    // Held: a third writer cannot have it.
    const int third = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(third, 0);
    EXPECT_NE(::flock(third, LOCK_EX | LOCK_NB), 0);
    ::close(third);
  }
  EXPECT_FALSE(dir.Exists(kLockFileName));
}


// A whole run's ending after F10, when a step fails once the new file has
// taken the name: the run is an error stop (status 1) that still counts as
// written, so that the program says which file holds the new settings.
TEST(StartupFileReplace, ARunSaysWhetherTheNewFileIsInPlaceWhateverFailsAfterIt) {
  struct Case {
    const char* name;
    std::vector<Fault> faults;
    int status;
    bool written;
    std::string detail;  // how the second line starts
    std::string listing;
  };
  const std::string edited = "KORVANE Start-up file created/revised 12-22-2026\r\n%C\r\n&A 1,2,3\r\n" +
                             std::string(64, '\x1A');
  const std::string editedEntry = "KORVANE.INI=" + edited + "\n";
  const std::vector<Case> cases = {
      {"nothing fails", {}, 0, true, "", editedEntry},
      {"the exchange fails", {Fault{FsCall::Rename, 1, EIO}}, 1, false,
       "KORVANE.INI: Input/output error; the new settings are in KORVANE.XNI",
       "KORVANE.INI=" + kOldFile + "\nKORVANE.XNI=" + edited + "\n"},
      {"the directory's flush fails", {Fault{FsCall::SyncDirectory, 1, EIO}}, 1, true,
       "KORVANE.INI is the new file: the new settings are in place, but the directory could not be flushed to the "
       "disk (Input/output error), so a crash may still undo the change; the old file is kept as KORVANE.XNI",
       editedEntry + "KORVANE.XNI=" + kOldFile + "\n"},
      {"the old copy cannot be removed", {Fault{FsCall::Unlink, 2, EIO}}, 1, true,
       "KORVANE.INI is the new file: the new settings are in place and flushed to the disk, but the old file could "
       "not be removed from KORVANE.XNI (Input/output error)",
       editedEntry + "KORVANE.XNI=" + kOldFile + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    dir.Write(kStartupFileName, kOldFile);
    FaultyFileSystem fileSystem(dir.path().c_str());
    for (const Fault& fault : c.faults) fileSystem.Fail(fault);
    ScriptedMachine machine;
    machine.Press(keys::Enter).Press(keys::F(10));
    quelt::Run run(machine, fileSystem, {DisplayKind::kMultiColourMonitor});
    const RunOutcome outcome = RunProgram(run);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.written, c.written);
    // What the line after F10 names.
    EXPECT_EQ(outcome.writtenFile, c.written ? kStartupFileName : "");
    EXPECT_EQ(outcome.error ? outcome.error->detail : "", c.detail);
    EXPECT_EQ(dir.Listing(), c.listing);
  }
}

// The lock file as a signal finds it: removed while the lock holds it and
// its name still is that file; another file under the name, or a lock file
// of a later writer once this lock is given back, is left alone.
TEST(WriterLockOnASignal, OnlyTheLockFileHeldGoes) {
  struct Case {
    const char* name;
    bool replaced;  // another file took the lock file's name before the signal
  };
  for (const Case c : {Case{"the lock file held", false}, Case{"another file under its name", true}}) {
    SCOPED_TRACE(c.name);
    ScratchDirectory dir;
    PosixFileSystem directory(dir.path().c_str());
    {
      const WriterLock lock(directory);
      ASSERT_TRUE(dir.Exists(kLockFileName));
      if (c.replaced) {
        dir.Write("OTHER", "theirs");
        std::filesystem::rename(dir / "OTHER", dir / kLockFileName);
      }
      RemoveRegisteredFilesNow();
      EXPECT_EQ(dir.Exists(kLockFileName), c.replaced);
      std::filesystem::remove(dir / kLockFileName);
    }
    // Given back: a lock file made since, another's, stays.
    dir.Write(kLockFileName, "a file of another");
    RemoveRegisteredFilesNow();
    EXPECT_TRUE(dir.Exists(kLockFileName));
  }
}

}  // namespace
}  // namespace quelt
