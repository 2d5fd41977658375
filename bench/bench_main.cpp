// The benchmarks: runs the built program, the minimal ncurses program, and
// dialog and nano as peers, in pseudo-terminals, repeats each road, and
// prints one table of medians with each figure's ratio against its baseline
// from the same run.
#include <curses.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "bench/pty_session.h"
#include "bench/screen_changes.h"
#include "platform/scripted_machine.h"

namespace quelt::bench {

namespace {

// Drives each program through a fixed script of keys and turns the timings into one table of
// medians. Main makes the large start-up file if needed, then lets the run functions append to one
// shared Samples under string names. A run in a terminal gets its own directory and PtySession and
// returns at its first missing answer, so its later figures get no sample from that run.
// PrintTable reads the medians back by the same names, so a name spelled differently on the two
// sides shows as n/a. CountCells adds how many screen cells change, worked out apart from the
// timed runs.
constexpr const char* kF3 = "\x1b[13~";
constexpr const char* kF9 = "\x1b[20~";
constexpr const char* kF10 = "\x1b[21~";
constexpr const char* kEsc = "\x1b";
constexpr const char* kEnter = "\r";
constexpr double kNsPerMs = 1e6;
// The largest start-up file the program reads.
constexpr uintmax_t kBigFileBytes = 1024u * 1024u;
// 13 bytes with its line end, which does not divide 1 MiB: EnsureBigFile writes 80,659 whole lines
// and cuts the next one after 9 bytes.
constexpr const char* kItemLine = "&C 15,15,31\r\n";

// The default program paths come from macros set at build time. Paths should be absolute: the
// child changes to its run directory before it executes the program, and the link to bigFile is
// resolved from that directory too.
struct Settings {
  std::string quelt = QUELT_BENCH_QUELT;
  std::string minimal = QUELT_BENCH_MINIMAL;
  std::string bigFile = "/tmp/quelt-bench/startup-1MiB.ini";
  int runs = 15;
};

// Every sample of one figure, by name.
class Samples {
 public:
  void Add(const std::string& name, double value) { values_[name].push_back(value); }
  // Sorts a copy, so the samples keep their order of arrival. With 15 samples middle is 7 and the
  // eighth value is returned; with 30 the values at 14 and 15 are averaged. No samples gives -1,
  // which Figure prints as n/a and PrintRow treats as unknown.
  double Median(const std::string& name) const {
    const auto found = values_.find(name);
    if (found == values_.end() || found->second.empty()) return -1;
    std::vector<double> sorted = found->second;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 == 1 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
  }

 private:
  std::map<std::string, std::vector<double>> values_;
};

double Ms(int64_t ns) { return static_cast<double>(ns) / kNsPerMs; }

// A fresh empty directory for one run.
std::string NewDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "quelt-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real path afterwards. The empty path
  // returned on failure makes the child's chdir fail, and the run then ends at its first wait.
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Removes the directory and its contents at the end of the scope. The run functions declare it
// before their PtySession, so the session is destroyed first and its program is gone before its
// files are. remove_all is used in its error_code form, since an exception leaving a destructor
// would end the harness.
struct RunDirectory {
  RunDirectory() : path(NewDirectory()) {}
  ~RunDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

// Sends a key and records how long until its answer was complete and how
// many bytes it took; false when no complete answer came.
bool Answer(PtySession& session, Samples& samples, const std::string& name, std::string_view key,
            std::string_view marker, int timeoutMs = 5000) {
  // Taken before the key is sent, so marker text left from an earlier step cannot count as the
  // answer and no byte of the reply is missed.
  const size_t from = session.output().size();
  const int64_t sent = session.Send(key);
  const Burst burst = session.Await(from, marker, timeoutMs);
  if (!burst.complete) {
    std::fprintf(stderr, "bench: no answer for %s\n", name.c_str());
    return false;
  }
  // The clock stops at the last byte, not when the quiet period ran out, so the 20 ms of waiting
  // are not in the figure.
  samples.Add(name + ".ms", Ms(burst.lastByteNs - sent));
  samples.Add(name + ".bytes", static_cast<double>(burst.bytes));
  return true;
}

bool AwaitTitle(PtySession& session, Samples& samples, const std::string& name, std::string_view marker) {
  const Burst burst = session.Await(0, marker);
  if (!burst.complete) {
    std::fprintf(stderr, "bench: %s did not show its first screen\n", name.c_str());
    return false;
  }
  samples.Add(name + ".ms", Ms(burst.lastByteNs - session.startNs()));
  return true;
}

// The parts of memory in the table of resident pages, in its order.
const std::vector<std::string> kMemoryParts = {
    "the program's own file pages", "libm", "libstdc++ and libgcc_s", "libc", "libncursesw and libtinfo",
    "ld.so", "heap", "other anonymous pages and the stack", "other files (locales, gconv cache)"};

// Picks from kMemoryParts by index, so that list and these tests must change together. The
// program's own path is compared first and whole; libraries are found by a slash and the start of
// the file name, so /usr/lib/libm.so.6 gives libm. [heap] must be tested before the general
// bracket case, which takes [stack] along with nameless memory.
std::string MemoryPart(const std::string& mapping, const std::string& program) {
  const auto has = [&](const char* part) { return mapping.find(part) != std::string::npos; };
  if (mapping == program) return kMemoryParts[0];
  if (has("/libm.so")) return kMemoryParts[1];
  if (has("/libstdc++.so") || has("/libgcc_s.so")) return kMemoryParts[2];
  if (has("/libc.so")) return kMemoryParts[3];
  if (has("/libncurses") || has("/libtinfo")) return kMemoryParts[4];
  if (has("/ld-linux")) return kMemoryParts[5];
  if (mapping == "[heap]") return kMemoryParts[6];
  if (mapping.empty() || mapping[0] == '[') return kMemoryParts[7];
  return kMemoryParts[8];
}

// Where the resident pages of `name` are now, and its VmHWM.
void SampleMemory(PtySession& session, Samples& samples, const std::string& name, const std::string& program) {
  std::error_code error;
  // smaps shows file paths with symlinks resolved, so the program's path must be resolved as well
  // for MemoryPart to recognise it.
  const std::string path = std::filesystem::canonical(program, error).string();
  std::map<std::string, long> parts;
  // Each part starts at 0, so one without a mapping gives a sample of 0 instead of none, and the
  // median counts that run too.
  for (const std::string& part : kMemoryParts) parts[part] = 0;
  for (const auto& [mapping, kb] : ResidentKbByMapping(session.pid())) parts[MemoryPart(mapping, path)] += kb;
  for (const auto& [part, kb] : parts) samples.Add(name + ".part." + part, static_cast<double>(kb));
  samples.Add(name + ".hwm.kb", static_cast<double>(StatusKb(session.pid(), "VmHWM")));
}

void Ended(PtySession& session, Samples& samples, const std::string& name, int64_t since) {
  // AwaitEnd also reads what the program wrote while leaving, so the byte total below covers the
  // whole session and must be taken after it.
  const Ending ending = session.AwaitEnd();
  if (!ending.ended) {
    std::fprintf(stderr, "bench: %s did not end\n", name.c_str());
    return;
  }
  if (since != 0) samples.Add(name + ".exit.ms", Ms(ending.endNs - since));
  samples.Add(name + ".maxrss.kb", static_cast<double>(ending.usage.ru_maxrss));
  samples.Add(name + ".all.bytes", static_cast<double>(session.output().size()));
}

// Title, the question, the menu, F9 twice, 2 s of waiting, Esc.
void QueltMenuRun(const Settings& settings, Samples& samples) {
  RunDirectory dir;
  PtySession session;
  if (!session.Start({settings.quelt}, dir.path)) return;
  if (!AwaitTitle(session, samples, "quelt.title", "Press any key")) return;
  SampleMemory(session, samples, "quelt.title", settings.quelt);
  if (!Answer(session, samples, "quelt.question", "x", "multi-color")) return;
  samples.Add("quelt.question.hwm.kb", static_cast<double>(StatusKb(session.pid(), "VmHWM")));
  if (!Answer(session, samples, "quelt.menu", "y", "INSERT")) return;
  if (!Answer(session, samples, "quelt.f9", kF9, "REPLACE")) return;
  if (!Answer(session, samples, "quelt.f9back", kF9, "INSERT")) return;
  const int64_t cpuBefore = CpuNs(session.pid());
  const long switchesBefore = ContextSwitches(session.pid());
  // Await has already let the output go quiet, so what the two counters gain over these 2 s
  // belongs to waiting at the menu. Drain sends nothing, and a program that blocks for input
  // without a timer should add nothing to either.
  session.Drain(2000);
  samples.Add("quelt.idle.cpu.us", static_cast<double>(CpuNs(session.pid()) - cpuBefore) / 1000.0);
  samples.Add("quelt.idle.wakeups", static_cast<double>(ContextSwitches(session.pid()) - switchesBefore));
  const int64_t sent = session.Send(kEsc);
  Ended(session, samples, "quelt.menu", sent);
}

// The typical road: title, y, F3 1 5 Enter Enter, F10.
void QueltRoadRun(const Settings& settings, Samples& samples) {
  RunDirectory dir;
  PtySession session;
  if (!session.Start({settings.quelt}, dir.path)) return;
  // The road has its own names for title, question and menu, so its times do not mix with the
  // samples of QueltMenuRun.
  if (!AwaitTitle(session, samples, "quelt.road.title", "Press any key")) return;
  if (!Answer(session, samples, "quelt.road.question", "x", "multi-color")) return;
  if (!Answer(session, samples, "quelt.road.menu", "y", "INSERT")) return;
  // An empty marker accepts whatever output comes first; the answer then ends when the output goes
  // quiet.
  if (!Answer(session, samples, "quelt.f3", kF3, "")) return;
  if (!Answer(session, samples, "quelt.digit1", "1", "1")) return;
  if (!Answer(session, samples, "quelt.digit5", "5", "5")) return;
  if (!Answer(session, samples, "quelt.enter1", kEnter, "")) return;
  if (!Answer(session, samples, "quelt.enter2", kEnter, "X")) return;
  const int64_t sent = session.Send(kF10);
  Ended(session, samples, "quelt.road", sent);
  // The road counts only if F10 wrote the file.
  if (!std::filesystem::exists(dir.path + "/KORVANE.INI")) std::fprintf(stderr, "bench: F10 wrote no KORVANE.INI\n");
}

// The minimal program: title, three toggles of the seven cells, Esc.
void MinimalRun(const Settings& settings, Samples& samples) {
  RunDirectory dir;
  PtySession session;
  if (!session.Start({settings.minimal}, dir.path)) return;
  if (!AwaitTitle(session, samples, "minimal.title", "Press any key")) return;
  SampleMemory(session, samples, "minimal.title", settings.minimal);
  // The minimal program toggles on each key, so the markers alternate. INSERT and REPLACE share no
  // letter in the same column, so all seven cells change and the word is sent whole. The first
  // toggle is kept apart because its cursor comes from the title, which can cost different bytes;
  // the next two both go to minimal.echo, giving 30 samples in 15 runs.
  if (!Answer(session, samples, "minimal.first", kF9, "REPLACE")) return;
  if (!Answer(session, samples, "minimal.echo", kF9, "INSERT")) return;
  if (!Answer(session, samples, "minimal.echo", kF9, "REPLACE")) return;
  if (!Answer(session, samples, "minimal.digit", "1", "INSERT")) return;
  const int64_t sent = session.Send(kEsc);
  Ended(session, samples, "minimal", sent);
}

void DialogRun(const Settings&, Samples& samples) {
  RunDirectory dir;
  PtySession session;
  const std::string text =
      "QUELT v2.0\n\n(C) 2026 QUELT developers\n\nThis program creates or revises KORVANE.INI,\n"
      "the start-up file for KORVANE.\n\nPress any key ...";
  if (!session.Start({"/usr/bin/dialog", "--msgbox", text, "14", "60"}, dir.path)) return;
  if (!AwaitTitle(session, samples, "dialog.title", "Press any key")) return;
  const int64_t sent = session.Send(kEnter);
  Ended(session, samples, "dialog", sent);
}

// nano on a new buffer: its first screen, a word typed, Ctrl-X, and "n" to
// the question whether to save.
void NanoRun(const Settings&, Samples& samples) {
  RunDirectory dir;
  PtySession session;
  if (!session.Start({"/usr/bin/nano"}, dir.path)) return;
  if (!AwaitTitle(session, samples, "nano.title", "Exit")) return;
  // The typed word makes the buffer modified; without it nano would leave on Ctrl-X with no
  // question, and the Save marker would not come.
  if (!Answer(session, samples, "nano.typed", "KORVANE", "")) return;
  if (!Answer(session, samples, "nano.quit", "\x18", "Save")) return;
  const int64_t sent = session.Send("n");
  Ended(session, samples, "nano", sent);
}

// With the large start-up file: from the key at the title to the question.
void ReadingRun(const Settings& settings, Samples& samples) {
  RunDirectory dir;
  std::error_code error;
  // A link spares a 1 MiB copy per run, and clearing the run directory removes the link, not the
  // shared file it points to.
  std::filesystem::create_symlink(settings.bigFile, dir.path + "/KORVANE.INI", error);
  if (error) return;
  PtySession session;
  if (!session.Start({settings.quelt}, dir.path)) return;
  if (!AwaitTitle(session, samples, "reading.title", "Press any key")) return;
  if (!Answer(session, samples, "reading.question", "x", "multi-color", 120000)) return;
  samples.Add("reading.hwm.kb", static_cast<double>(StatusKb(session.pid(), "VmHWM")));
  if (!Answer(session, samples, "reading.menu", "y", "INSERT")) return;
  Ended(session, samples, "reading", session.Send(kEsc));
}

void WcRun(const Settings& settings, Samples& samples) {
  const int64_t ns = TimeCommandNs({"wc", "-l", settings.bigFile});
  if (ns > 0) samples.Add("wc.ms", Ms(ns));
}

// The large file is made once and kept in /tmp between runs.
bool EnsureBigFile(const std::string& path) {
  std::error_code error;
  // Only the size is checked. For a missing file file_size returns the largest uintmax_t, which
  // differs from 1,048,576, so the file is then made.
  if (std::filesystem::file_size(path, error) == kBigFileBytes) return true;
  std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
  // Written under another name and renamed at the end, so a run broken off midway leaves no short
  // file under the real name. The inner block closes the stream, and so flushes it, before the
  // rename.
  const std::string partial = path + ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    std::string block;
    for (int i = 0; i < 10000; ++i) block += kItemLine;
    uintmax_t left = kBigFileBytes;
    while (left > 0 && out) {
      // A block is 130,000 bytes: eight whole ones make 1,040,000, and the ninth write is cut to
      // the remaining 8,576, so the size comes out exact.
      const size_t now = static_cast<size_t>(std::min<uintmax_t>(left, block.size()));
      out.write(block.data(), static_cast<std::streamsize>(now));
      left -= now;
    }
    if (!out) return false;
  }
  std::filesystem::rename(partial, path, error);
  return !error;
}

// Changed cells for the F9 toggle, the item edit and the whole road.
struct CellCounts {
  int f9 = 0;
  int itemEdit = 0;
  int road = 0;
};

int Sum(const std::vector<int>& values, size_t first, size_t last) {
  int total = 0;
  for (size_t i = first; i <= last && i < values.size(); ++i) total += values[i];
  return total;
}

CellCounts CountCells() {
  using namespace quelt::keys;
  CellCounts counts;
  // Waits: 0 title, 1 question, 2 menu, 3 after F9.
  const std::vector<int> menu = CellChangesAlong({Char('x'), Char('y'), F(9), Esc});
  if (menu.size() >= 4) counts.f9 = menu[3];
  // Waits: 0 title, 1 question, 2 menu, 3-6 the two fields, 7 the menu again.
  const std::vector<int> road = CellChangesAlong({Char('x'), Char('y'), F(3), Char('1'), Char('5'), Enter, Enter, F(10)});
  // Five waits for the five keys F3, 1, 5, Enter, Enter, the same keys whose bytes PrintTable adds
  // up, so the two can be divided.
  counts.itemEdit = Sum(road, 3, 7);
  counts.road = Sum(road, 0, 7);
  return counts;
}

std::string CommandOutput(const char* command) {
  std::string text;
  // popen runs the command through the shell, which the pipes to sed need. If it cannot start or
  // prints nothing, the text stays empty.
  if (std::FILE* pipe = ::popen(command, "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) text += buffer;
    ::pclose(pipe);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// ----- the table

std::string Figure(double value, int decimals) {
  if (value < 0) return "n/a";
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

struct Row {
  std::string measure;
  double value;
  std::string baselineName;
  double baseline;
  int decimals;
  std::string goal;
  // Whether the goal is met, given the value and the ratio value/baseline;
  // none for a figure shown for comparison only.
  std::function<bool(double value, double ratio)> met;
};

void PrintRow(const Row& row) {
  const bool haveBaseline = !row.baselineName.empty();
  // -1 marks a ratio that cannot be formed, and the test keeps a zero baseline out of the
  // division. With 2.5 ms against 2.0 ms the ratio is 1.25, and a limit of 1.2 is missed.
  const double ratio = haveBaseline && row.baseline > 0 && row.value >= 0 ? row.value / row.baseline : -1;
  const std::string baseline = haveBaseline ? Figure(row.baseline, row.decimals) + " (" + row.baselineName + ")" : "-";
  const std::string ratioText = ratio >= 0 ? Figure(ratio, 2) + "x" : "-";
  // A row with a baseline needs both figures before it is judged, even when its goal looks at the
  // value alone.
  const bool known = row.value >= 0 && (!haveBaseline || ratio >= 0);
  // met is tested first, because calling an empty std::function throws.
  const char* verdict = !row.met ? "-" : !known ? "n/a" : (row.met(row.value, ratio) ? "yes" : "NO");
  std::printf("| %s | %s | %s | %s | %s | %s |\n", row.measure.c_str(), Figure(row.value, row.decimals).c_str(),
              baseline.c_str(), ratioText.c_str(), row.goal.c_str(), verdict);
}

// The limit is copied into the lambda, which outlives this call. The test includes the limit
// itself, so a strict goal such as < 1x is given as 0.999.
auto RatioAtMost(double limit) {
  return [limit](double, double ratio) { return ratio <= limit; };
}
auto ValueAtMost(double limit) {
  return [limit](double value, double) { return value <= limit; };
}

void PrintTable(const Samples& s, const CellCounts& cells, const Settings& settings) {
  const auto m = [&](const char* name) { return s.Median(name); };
  const double echo = m("minimal.echo.ms");
  const double readMs = m("reading.question.ms");
  // Bytes per millisecond divided by 1,000 are megabytes per second: 1,048,576 bytes in 10.5 ms
  // make about 99.9 MB/s. A missing time gives -1, shown as n/a.
  const auto megabytesPerSecond = [](double ms) { return ms > 0 ? static_cast<double>(kBigFileBytes) / 1e3 / ms : -1; };
  std::printf("Machine: %s cores; ncurses %s; %s; %s; medians of %d runs; output quiet for %d ms ends an answer.\n\n",
              CommandOutput("nproc").c_str(), curses_version(), CommandOutput("dialog --version | sed 's/^Version: /dialog /'").c_str(),
              CommandOutput("nano --version | sed -n '1s/^ *//p'").c_str(), settings.runs, PtySession::kQuietMs);
  std::printf("| Measure | QUELT | Baseline | Ratio | Goal | Met |\n|---|---|---|---|---|---|\n");
  // Rows against changed cells use the cell count as their baseline, so the ratio column reads as
  // bytes per cell. nullptr leaves met empty, which prints a dash for the verdict.
  const std::vector<Row> rows = {
      {"Start-up to title drawn (ms)", m("quelt.title.ms"), "minimal", m("minimal.title.ms"), 2, "<= 1.2x", RatioAtMost(1.2)},
      {"Start-up to title drawn (ms)", m("quelt.title.ms"), "dialog", m("dialog.title.ms"), 2, "< 1x", RatioAtMost(0.999)},
      {"Start-up to title drawn (ms)", m("quelt.title.ms"), "nano", m("nano.title.ms"), 2, "for comparison", nullptr},
      {"F9 -> REPLACE arrived (ms)", m("quelt.f9.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"F9 -> INSERT arrived (ms)", m("quelt.f9back.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"F3 -> field open (ms)", m("quelt.f3.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"1 -> echoed (ms)", m("quelt.digit1.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"5 -> echoed (ms)", m("quelt.digit5.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"Enter -> background field (ms)", m("quelt.enter1.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"Enter -> item row redrawn (ms)", m("quelt.enter2.ms"), "minimal echo", echo, 3, "<= 1.2x", RatioAtMost(1.2)},
      {"Bytes: F9 toggle (" + std::to_string(cells.f9) + " cells change)", m("quelt.f9.bytes"), "minimal, 7 cells",
       m("minimal.echo.bytes"), 0, "<= 1x", RatioAtMost(1.0)},
      {"Bytes: item edit F3 1 5 Enter Enter (" + std::to_string(cells.itemEdit) + " cells change)",
       m("quelt.f3.bytes") + m("quelt.digit1.bytes") + m("quelt.digit5.bytes") + m("quelt.enter1.bytes") +
           m("quelt.enter2.bytes"),
       "changed cells", static_cast<double>(cells.itemEdit), 0, "bytes per cell", nullptr},
      {"Bytes: whole road to F10 (" + std::to_string(cells.road) + " cells change)", m("quelt.road.all.bytes"),
       "changed cells", static_cast<double>(cells.road), 0, "bytes per cell", nullptr},
      {"Esc at the menu -> exit (ms)", m("quelt.menu.exit.ms"), "minimal", m("minimal.exit.ms"), 2, "<= 100 ms",
       ValueAtMost(100)},
      {"Idle 2 s at the menu: CPU (us)", m("quelt.idle.cpu.us"), "", 0, 0, "0", ValueAtMost(0)},
      {"Idle 2 s at the menu: wake-ups", m("quelt.idle.wakeups"), "", 0, 0, "0", ValueAtMost(0)},
      {"Key at the title -> question, 1 MiB start-up file (ms)", readMs, "wc -l", m("wc.ms"), 2,
       "< 10.5 ms (100 MB/s)", ValueAtMost(10.49)},
      {"Peak memory at the question, 1 MiB file (kB)", m("reading.hwm.kb"), "no file", m("quelt.question.hwm.kb"), 0,
       "<= 1.05x", RatioAtMost(1.05)},
      {"Peak memory of a whole run (kB)", m("quelt.road.maxrss.kb"), "minimal", m("minimal.maxrss.kb"), 0, "<= 1.2x",
       RatioAtMost(1.2)},
      {"Peak memory of a whole run (kB)", m("quelt.road.maxrss.kb"), "dialog", m("dialog.maxrss.kb"), 0,
       "for comparison", nullptr},
      {"Peak memory of a whole run (kB)", m("quelt.road.maxrss.kb"), "nano", m("nano.maxrss.kb"), 0, "for comparison",
       nullptr},
  };
  for (const Row& row : rows) PrintRow(row);
  std::printf("\nResident pages while the title shows (kB), by what is mapped:\n\n"
              "| Part | QUELT | minimal |\n|---|---|---|\n");
  for (const std::string& part : kMemoryParts) {
    std::printf("| %s | %s | %s |\n", part.c_str(), Figure(m(("quelt.title.part." + part).c_str()), 0).c_str(),
                Figure(m(("minimal.title.part." + part).c_str()), 0).c_str());
  }
  std::printf("| VmHWM | %s | %s |\n", Figure(m("quelt.title.hwm.kb"), 0).c_str(),
              Figure(m("minimal.title.hwm.kb"), 0).c_str());
  std::printf("\nAlso: reading %s MB/s against wc -l's %s MB/s; key at the title -> question without a file %s ms; "
              "minimal's first toggle (cursor from the title) %s bytes.\n",
              Figure(megabytesPerSecond(readMs), 0).c_str(), Figure(megabytesPerSecond(m("wc.ms")), 0).c_str(),
              Figure(m("quelt.question.ms"), 2).c_str(), Figure(m("minimal.first.bytes"), 0).c_str());
}

bool ParseArguments(int argc, char** argv, Settings& settings) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--quelt") {
      settings.quelt = value;
    } else if (name == "--minimal") {
      settings.minimal = value;
    } else if (name == "--big-file") {
      settings.bigFile = value;
    } else if (name == "--runs") {
      // atoi gives 0 for text that is no number, and max turns that and negative numbers into one
      // run.
      settings.runs = std::max(1, std::atoi(value.c_str()));
    } else {
      return false;
    }
  }
  // With the program name, whole pairs make argc odd. "--runs 5" gives 3 and passes; "--runs"
  // alone gives 2, so the loop does not start and this line refuses it.
  return argc % 2 == 1;
}

}  // namespace

int Main(int argc, char** argv) {
  Settings settings;
  if (!ParseArguments(argc, argv, settings)) {
    std::fprintf(stderr, "usage: quelt_bench [--quelt PATH] [--minimal PATH] [--big-file PATH] [--runs N]\n");
    return 2;
  }
  if (!EnsureBigFile(settings.bigFile)) {
    std::fprintf(stderr, "bench: cannot make %s\n", settings.bigFile.c_str());
    return 1;
  }
  Samples samples;
  TimeCommandNs({"wc", "-l", settings.bigFile});  // warms the page cache for both readers
  // Interleaved, so that a slow moment of the machine touches every figure.
  for (int run = 0; run < settings.runs; ++run) {
    MinimalRun(settings, samples);
    QueltMenuRun(settings, samples);
    QueltRoadRun(settings, samples);
    DialogRun(settings, samples);
    NanoRun(settings, samples);
    ReadingRun(settings, samples);
    WcRun(settings, samples);
  }
  PrintTable(samples, CountCells(), settings);
  // A missed goal or a failed run shows in the table or on stderr and does not change the exit
  // code.
  return 0;
}

}  // namespace quelt::bench

int main(int argc, char** argv) { return quelt::bench::Main(argc, argv); }
