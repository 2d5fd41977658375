// Fuzz target: arbitrary bytes as KORVANE.INI, read by a whole run's reader
// over a real directory. Reading ends normally or with "Overflow", leaves
// every attribute at its built-in value or in 1..255, and changes nothing
// that the bytes give no line for. What was read, written with the writer
// and read back into fresh built-in tables, gives the same tables and edit
// mode, in a file of whole records that a second write leaves byte for byte.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "driver/run.h"
#include "fuzz/fuzz_check.h"
#include "platform/file_system.h"
#include "platform/scripted_machine.h"
#include "shared/defaults.h"
#include "startup_file/common.h"
#include "startup_file/reader.h"
#include "startup_file/writer.h"

namespace {

using quelt::Run;
using quelt::RunState;

// One directory for the whole process, on tmpfs where there is one, so that
// the writer's flushes to the disk cost next to nothing.
class FuzzDirectory {
 public:
  FuzzDirectory() {
    std::error_code error;
    const std::filesystem::path base =
        std::filesystem::is_directory("/dev/shm", error) ? "/dev/shm" : std::filesystem::temp_directory_path();
    std::string pattern = (base / "quelt-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    fileSystem_ = std::make_unique<quelt::PosixFileSystem>(path_.c_str());
  }
  ~FuzzDirectory() {
    fileSystem_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  quelt::PosixFileSystem& fileSystem() { return *fileSystem_; }

  void Write(std::string_view bytes) const {
    const int fd = ::open((path_ / quelt::kStartupFileName).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size()));
    ::close(fd);
  }

  std::string Read(const char* name) const {
    std::string bytes;
    const int fd = ::open((path_ / name).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(got));
    ::close(fd);
    return bytes;
  }

  bool Exists(const char* name) const {
    std::error_code ignored;
    return std::filesystem::exists(path_ / name, ignored);
  }

 private:
  std::filesystem::path path_;
  std::unique_ptr<quelt::PosixFileSystem> fileSystem_;
};

FuzzDirectory& Directory() {
  static FuzzDirectory directory;
  return directory;
}

struct ReadResult {
  RunState state;
  bool overflow = false;
};

// The reader over the file in the directory, into the built-in tables. Any
// error stop but "Overflow", or any other exception, is a failure.
ReadResult ReadBack() {
  quelt::ScriptedMachine machine;
  Run run(machine, Directory().fileSystem());
  quelt::FillBuiltinAttributes(run.state);
  run.state.startupFileFound = true;
  ReadResult result;
  try {
    quelt::ReadStartupFile(run.files, run.state);
  } catch (const quelt::ErrorStop& stop) {
    FUZZ_CHECK(stop.code == quelt::ErrorCode::kOverflow);
    result.overflow = true;
  }
  result.state = run.state;
  return result;
}

// Writes the tables and edit mode of `read` as a run on `displayKind` would.
void WriteFrom(const RunState& read, quelt::DisplayKind displayKind) {
  quelt::ScriptedMachine machine;
  Run run(machine, Directory().fileSystem());
  quelt::FillBuiltinAttributes(run.state);
  run.state.currentAttributes = read.currentAttributes;
  run.state.editMode = read.editMode;
  run.state.displayKind = displayKind;
  run.state.startupFileFound = true;
  run.state.startupFileRead = read.startupFileRead;
  run.state.startupFileDigest = read.startupFileDigest;
  FUZZ_CHECK(!quelt::WriteStartupFile(run.files, run.state));
}

// The bytes as the reader sees them: up to the first 1Ah, NULs left out.
std::string AsRead(std::string_view bytes) {
  std::string text;
  for (char byte : bytes) {
    if (byte == '\x1a') break;
    if (byte != '\0') text += byte;
  }
  return text;
}

void CheckRead(const ReadResult& read, std::string_view bytes) {
  const RunState& state = read.state;
  for (const quelt::DisplayKind kind : quelt::kDisplayKinds) {
    for (int item = 1; item <= quelt::kItems; ++item) {
      const int16_t value = state.currentAttributes.at(kind, item);
      FUZZ_CHECK(value == quelt::BuiltinAttribute(kind, item) || (value >= 1 && value <= 255));
    }
  }
  const std::string text = AsRead(bytes);
  // Only a line that starts with "&" touches the table, and only "%E" at
  // the start of a line sets REPLACE; the first line is read before any other.
  if (text.find('&') == std::string::npos) {
    FUZZ_CHECK(!read.overflow);
    FUZZ_CHECK(state.currentAttributes == state.defaultAttributes);
  }
  if (text.find("%E") == std::string::npos) FUZZ_CHECK(state.editMode == quelt::EditMode::kInsert);
  if (text.starts_with("%E")) FUZZ_CHECK(state.editMode == quelt::EditMode::kReplace);
}

void CheckWritten(const std::string& file) {
  FUZZ_CHECK(!file.empty() && file.size() % quelt::kRecordSize == 0);
  FUZZ_CHECK(file.back() == '\x1a');
  FUZZ_CHECK(file.starts_with("KORVANE Start-up file created/revised 12-22-2026\r\n"));
  FUZZ_CHECK(!Directory().Exists(quelt::kScratchFileName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  Directory().Write(bytes);
  const ReadResult read = ReadBack();
  CheckRead(read, bytes);
  if (read.overflow) return 0;

  // Whether %C is written depends on the display; the input's length picks one.
  const quelt::DisplayKind displayKind = quelt::kDisplayKinds.at(size % 3);
  WriteFrom(read.state, displayKind);
  const std::string written = Directory().Read(quelt::kStartupFileName);
  CheckWritten(written);
  const ReadResult again = ReadBack();
  FUZZ_CHECK(!again.overflow);
  FUZZ_CHECK(again.state.currentAttributes == read.state.currentAttributes);
  FUZZ_CHECK(again.state.editMode == read.state.editMode);

  WriteFrom(again.state, displayKind);
  FUZZ_CHECK(Directory().Read(quelt::kStartupFileName) == written);
  return 0;
}
