#include "listing_log.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <optional>
#include <unordered_map>

#include "quenvail/cg_diagnostics.h"

namespace quenvail::cg {
namespace {

struct Failure {
  std::string source;
  std::string listing;
  bool operator==(const Failure&) const = default;
};

// A failure read and not shown yet, with when it was first read in an unbroken run of reads of
// the file unmodified (a file rewritten in between may have been read half-written each time).
struct Pending {
  Failure failure;
  std::optional<std::chrono::system_clock::time_point> modified;
  std::chrono::steady_clock::time_point since;
};

struct FileLog {
  std::deque<Failure> shown;  // since the last good compile, most recent first
  std::optional<Pending> pending;
};

// Failures remembered per file name, and for all programs given as text together.
constexpr std::size_t kShownPerFile = 8;
constexpr std::size_t kShownOfTexts = 64;
// File names with a failure since their last good compile; past this, all are forgotten.
constexpr std::size_t kMaxFiles = 256;

void Print(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  if (text.empty() || text.back() != '\n') std::fputc('\n', stderr);
  std::fflush(stderr);
}

// The logs by file name; a failure still pending when the process ends is shown then, so a
// run that reads a broken file only once still says why it failed.
struct Logs {
  std::unordered_map<std::string, FileLog> files;
  ~Logs() { ShowPendingListings(); }
};

Logs& TheLogs() {
  static Logs logs;
  return logs;
}

// Prints the failure and remembers it as the most recent one shown for the file.
void Show(const std::string& name, FileLog& log, Failure failure) {
  log.pending.reset();
  Print(failure.listing);
  log.shown.push_front(std::move(failure));
  if (log.shown.size() > (name.empty() ? kShownOfTexts : kShownPerFile)) log.shown.pop_back();
}

}  // namespace

void ShowPendingListings() {
  for (auto& [name, log] : TheLogs().files)
    if (log.pending) Show(name, log, log.pending->failure);
}

void ReportFailedCompile(const std::string& name, const std::string& source,
                         const std::string& listing,
                         std::optional<std::chrono::system_clock::time_point> modified) {
  auto& files = TheLogs().files;
  if (files.size() >= kMaxFiles && !files.contains(name)) files.clear();
  FileLog& log = files[name];
  Failure failure{source, listing};
  auto seen = std::find(log.shown.begin(), log.shown.end(), failure);
  if (seen != log.shown.end()) {
    std::rotate(log.shown.begin(), seen, seen + 1);  // the most recent goes first
    log.pending.reset();
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  if (!log.pending || log.pending->failure != failure || log.pending->modified != modified) {
    log.pending = Pending{failure, modified, now};
  }
  const bool atRest = modified && std::chrono::system_clock::now() - *modified >= kAtRestAfter;
  const bool persisted = now - log.pending->since >= kAtRestAfter;
  if (!name.empty() && !atRest && !persisted) return;
  Show(name, log, std::move(failure));
}

void ReportGoodCompile(const std::string& name) {
  if (name.empty()) return;
  auto& files = TheLogs().files;
  auto found = files.find(name);
  if (found == files.end()) return;
  if (!found->second.shown.empty()) Print(name + ": compiled again");
  files.erase(found);
}

}  // namespace quenvail::cg
