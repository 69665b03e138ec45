#include "listing_log.h"

#include <algorithm>
#include <deque>
#include <optional>
#include <unordered_map>

#include "at_rest.h"
#include "quenvail/cg_diagnostics.h"
#include "quenvail/platform_messages.h"

namespace quenvail::cg {
namespace {

struct Listing {
  std::string source;
  std::string listing;
  bool operator==(const Listing&) const = default;
};

// A listing read and not shown yet, with when it was first read in an unbroken run of reads
// that gave it.
struct Pending {
  Listing listing;
  std::chrono::system_clock::time_point since;
};

// The listings of one kind (failures or warnings) for one file.
struct Shown {
  std::deque<Listing> recent;  // most recent first
  std::optional<Pending> pending;
  bool ofWarnings = false;
};

struct FileLog {
  Shown failures;  // since the last good compile; never pending
  Shown warnings{{}, {}, true};
};

std::uint64_t warningListingsShown = 0;

// Listings remembered per file name, and for all programs given as text together.
constexpr std::size_t kShownPerFile = 8;
constexpr std::size_t kShownOfTexts = 64;
// File names with a listing remembered; past this, all are forgotten.
constexpr std::size_t kMaxFiles = 256;

// The logs by file name; warnings still pending when the process ends are shown then, so a run
// that ends right after a save still shows them.
struct Logs {
  std::unordered_map<std::string, FileLog> files;
  ~Logs() { ShowPendingListings(); }
};

Logs& TheLogs() {
  static Logs logs;
  return logs;
}

FileLog& LogOf(const std::string& name) {
  auto& files = TheLogs().files;
  if (files.size() >= kMaxFiles && !files.contains(name)) files.clear();
  return files[name];
}

// Prints the listing and remembers it as the most recent one shown of its kind.
void Show(const std::string& name, Shown& shown, Listing listing) {
  shown.pending.reset();
  PrintMessage(listing.listing);
  warningListingsShown += shown.ofWarnings;
  shown.recent.push_front(std::move(listing));
  if (shown.recent.size() > (name.empty() ? kShownOfTexts : kShownPerFile)) shown.recent.pop_back();
}

// Shows the listing once: now when at rest (or read unchanged for kAtRestAfter), else later.
void Report(const std::string& name, Shown& shown, Listing listing, bool atRest) {
  auto seen = std::find(shown.recent.begin(), shown.recent.end(), listing);
  if (seen != shown.recent.end()) {
    std::rotate(shown.recent.begin(), seen, seen + 1);  // the most recent goes first
    shown.pending.reset();
    return;
  }
  const auto now = TheRestClock().Now();
  if (!shown.pending || shown.pending->listing != listing) shown.pending = Pending{listing, now};
  if (name.empty() || atRest || now - shown.pending->since >= kAtRestAfter)
    Show(name, shown, std::move(listing));
}

}  // namespace

void ShowPendingListings() {
  for (auto& [name, log] : TheLogs().files)
    if (log.warnings.pending) Show(name, log.warnings, log.warnings.pending->listing);
}

std::uint64_t WarningListingsShown() { return warningListingsShown; }

void ReportFailedCompile(const std::string& name, const std::string& source,
                         const std::string& listing) {
  Report(name, LogOf(name).failures, Listing{source, listing}, true);
}

bool WasListed(const std::string& name, const std::string& source, const std::string& listing) {
  auto& files = TheLogs().files;
  auto found = files.find(name);
  if (found == files.end()) return false;
  const auto& recent = found->second.failures.recent;
  return std::find(recent.begin(), recent.end(), Listing{source, listing}) != recent.end();
}

void ReportGoodCompile(const std::string& name, const std::string& source,
                       const std::string& listing, bool atRest) {
  auto& files = TheLogs().files;
  auto found = files.find(name);
  if (found != files.end()) {
    Shown& failures = found->second.failures;
    if (!failures.recent.empty() && !name.empty()) PrintMessage(name + ": compiled again");
    failures = {};
  }
  if (!listing.empty()) Report(name, LogOf(name).warnings, Listing{source, listing}, atRest);
}

}  // namespace quenvail::cg
