// Test support: a scratch directory with files, and a whole run over it with
// the scripted machine.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <algorithm>

#include "driver/run.h"
#include "platform/file_system.h"
#include "platform/scripted_machine.h"

namespace quelt::testing {

// Gives a test a temporary directory of its own and runs the program over it. A test puts files in
// place with Write, calls Go on a ScriptedRun, then looks at the outcome, the screen or the
// directory. The directory and everything in it go when the owning object is destroyed, so copying
// is deleted to keep one owner.
class ScratchDirectory {
 public:
  ScratchDirectory() {
    std::string pattern = (std::filesystem::temp_directory_path() / "quelt-test-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  // A test may have taken away the directory's permissions, and remove_all needs them to list and
  // unlink. The error_code overloads keep a failed cleanup from throwing out of the destructor.
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path_ / name, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // A file that can't be opened reads as an empty string; Exists tells it from an empty file.
  std::string Read(const std::string& name) const {
    std::ifstream in(path_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // lstat doesn't follow links, so a dangling symlink still counts as existing.
  bool Exists(const std::string& name) const {
    struct stat info {};
    return ::lstat((path_ / name).c_str(), &info) == 0;
  }
  // Every name in the directory, sorted, for "the disk as it was" checks.
  std::string Listing() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string text;
    for (const auto& name : names) {
      const auto entry = path_ / name;
      // Symlinks are tested first because is_regular_file follows them. A link a to b lists as
      // "a->b", a file c holding hi as "c=hi", and a directory d as "d/", without its contents.
      if (std::filesystem::is_symlink(entry)) {
        text += name + "->" + std::filesystem::read_symlink(entry).string() + "\n";
      } else if (std::filesystem::is_regular_file(entry)) {
        text += name + "=" + Read(name) + "\n";
      } else {
        text += name + "/\n";
      }
    }
    return text;
  }

 private:
  std::filesystem::path path_;
};

// A whole run of the program over a scratch directory.
struct ScriptedRun {
  explicit ScriptedRun(bool monochrome = false) : machine(monochrome), fileSystem(dir.path().c_str()) {}

  // Each call builds a fresh Run, while the directory and the machine carry over from the previous
  // one.
  RunOutcome Go(RunSettings settings = {}) {
    run = std::make_unique<Run>(machine, fileSystem, settings);
    return RunProgram(*run);
  }
  // Needs an earlier Go, since run is null until then.
  const ScreenGrid& Screen() const { return run->console.grid(); }

  // Declared before fileSystem, whose constructor takes its path; destroyed last, after run and
  // fileSystem.
  ScratchDirectory dir;
  ScriptedMachine machine;
  PosixFileSystem fileSystem;
  std::unique_ptr<Run> run;
};

}  // namespace quelt::testing
