// The unified diff: the longest common subsequence of the two sides' lines
// found by Hirschberg's division (linear memory, whatever a file's length),
// then hunks of the changes with three lines of context around each, two
// hunks joined where their context meets, as diff -u does.
#include "startup_file/unified_diff.h"

#include <algorithm>
#include <cstddef>
#include <span>
#include <utility>

namespace quelt {

namespace {

constexpr size_t kContext = 3;

using Lines = std::span<const std::string>;
// Each common line: its index in before and in after, in order.
using Matches = std::vector<std::pair<size_t, size_t>>;

// The lengths of the longest common subsequence of `a` with each prefix of
// `b` (forward), or of reversed `a` with each reversed suffix of `b`.
std::vector<size_t> LcsLengths(Lines a, Lines b, bool reversed) {
  std::vector<size_t> row(b.size() + 1, 0);
  std::vector<size_t> next(b.size() + 1, 0);
  for (size_t i = 0; i < a.size(); ++i) {
    const std::string& line = reversed ? a[a.size() - 1 - i] : a[i];
    for (size_t j = 0; j < b.size(); ++j) {
      const std::string& other = reversed ? b[b.size() - 1 - j] : b[j];
      next[j + 1] = line == other ? row[j] + 1 : std::max(row[j + 1], next[j]);
    }
    std::swap(row, next);
  }
  return row;
}

// The common lines of a (from aStart) and b (from bStart), in order.
void Common(Lines a, Lines b, size_t aStart, size_t bStart, Matches& matches) {
  if (a.empty() || b.empty()) return;
  if (a.size() == 1) {
    const auto found = std::find(b.begin(), b.end(), a[0]);
    if (found != b.end()) matches.emplace_back(aStart, bStart + static_cast<size_t>(found - b.begin()));
    return;
  }
  const size_t half = a.size() / 2;
  const std::vector<size_t> front = LcsLengths(a.first(half), b, false);
  const std::vector<size_t> back = LcsLengths(a.subspan(half), b, true);
  size_t split = 0;
  size_t best = 0;
  for (size_t j = 0; j <= b.size(); ++j) {
    if (front[j] + back[b.size() - j] > best) {
      best = front[j] + back[b.size() - j];
      split = j;
    }
  }
  Common(a.first(half), b.first(split), aStart, bStart, matches);
  Common(a.subspan(half), b.subspan(split), aStart + half, bStart + split, matches);
}

// "@@ -START,COUNT" as diff -u writes a range: the count left out when it
// is 1, and an empty range starting at the line before it.
std::string Range(size_t start, size_t count) {
  if (count == 1) return std::to_string(start + 1);
  return std::to_string(count == 0 ? start : start + 1) + "," + std::to_string(count);
}

}  // namespace

std::vector<std::string> StartupFileLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  std::vector<std::string> lines;
  while (!bytes.empty()) {
    const size_t end = bytes.find_first_of("\r\n");
    lines.emplace_back(bytes.substr(0, end));
    if (end == std::string_view::npos) break;
    const bool crLf = bytes[end] == '\r' && bytes.substr(end + 1).starts_with('\n');
    bytes.remove_prefix(end + (crLf ? 2 : 1));
  }
  return lines;
}

std::string UnifiedDiff(const std::vector<std::string>& before, const std::vector<std::string>& after,
                        std::string_view from, std::string_view to) {
  // The common prefix and suffix go without the search.
  size_t prefix = 0;
  while (prefix < before.size() && prefix < after.size() && before[prefix] == after[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < before.size() - prefix && suffix < after.size() - prefix &&
         before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix]) {
    ++suffix;
  }
  if (prefix == before.size() && prefix == after.size()) return "";
  Matches matches;
  for (size_t i = 0; i < prefix; ++i) matches.emplace_back(i, i);
  // The longer side halved, so that the rows kept are the shorter side's.
  const Lines a(before.data() + prefix, before.size() - prefix - suffix);
  const Lines b(after.data() + prefix, after.size() - prefix - suffix);
  if (a.size() >= b.size()) {
    Common(a, b, prefix, prefix, matches);
  } else {
    Matches swapped;
    Common(b, a, prefix, prefix, swapped);
    for (const auto& [inAfter, inBefore] : swapped) matches.emplace_back(inBefore, inAfter);
  }
  for (size_t k = suffix; k > 0; --k) matches.emplace_back(before.size() - k, after.size() - k);
  matches.emplace_back(before.size(), after.size());  // a sentinel past both ends

  // Runs of changes between common lines, each with the common lines before it.
  struct Change {
    size_t beforeStart, beforeEnd, afterStart, afterEnd;
  };
  std::vector<Change> changes;
  size_t i = 0;
  size_t j = 0;
  for (const auto& [mi, mj] : matches) {
    if (mi > i || mj > j) changes.push_back({i, mi, j, mj});
    i = mi + 1;
    j = mj + 1;
  }

  std::string text = "--- " + std::string(from) + "\n+++ " + std::string(to) + "\n";
  for (size_t first = 0; first < changes.size();) {
    size_t last = first;
    while (last + 1 < changes.size() && changes[last + 1].beforeStart - changes[last].beforeEnd <= 2 * kContext) {
      ++last;
    }
    const size_t beforeFrom = changes[first].beforeStart - std::min(kContext, changes[first].beforeStart);
    const size_t afterFrom = changes[first].afterStart - (changes[first].beforeStart - beforeFrom);
    const size_t beforeTo = std::min(before.size(), changes[last].beforeEnd + kContext);
    const size_t afterTo = changes[last].afterEnd + (beforeTo - changes[last].beforeEnd);
    text += "@@ -" + Range(beforeFrom, beforeTo - beforeFrom) + " +" + Range(afterFrom, afterTo - afterFrom) + " @@\n";
    size_t at = beforeFrom;
    for (size_t k = first; k <= last; ++k) {
      const Change& change = changes[k];
      for (; at < change.beforeStart; ++at) text += " " + before[at] + "\n";
      for (size_t line = change.beforeStart; line < change.beforeEnd; ++line) text += "-" + before[line] + "\n";
      for (size_t line = change.afterStart; line < change.afterEnd; ++line) text += "+" + after[line] + "\n";
      at = change.beforeEnd;
    }
    for (; at < beforeTo; ++at) text += " " + before[at] + "\n";
    first = last + 1;
  }
  return text;
}

}  // namespace quelt
