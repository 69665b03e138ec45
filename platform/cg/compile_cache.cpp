#include "compile_cache.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "quenvail/platform_messages.h"

namespace quenvail::cg {
namespace {

// The form of the listings: QUENVAIL_DIAGNOSTICS=gcc gives "file:line:col: error: message",
// which editors' problem matchers read; unset or cg, the Cg form. Read once per process.
cgc::DiagnosticStyle ListingStyle() {
  static const cgc::DiagnosticStyle style = [] {
    const char* value = std::getenv("QUENVAIL_DIAGNOSTICS");
    const std::string_view name = value ? value : "";
    if (name == "gcc") return cgc::DiagnosticStyle::Gcc;
    if (!name.empty() && name != "cg")
      PrintMessageF("QUENVAIL_DIAGNOSTICS: expected cg or gcc, got '%s'; listing in the cg form",
                    value);
    return cgc::DiagnosticStyle::Cg;
  }();
  return style;
}

void Mix(std::size_t& seed, std::size_t value) {
  seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

}  // namespace

std::size_t HashOf(const CompileKey& key) {
  std::hash<std::string> text;
  std::size_t seed = key.sourceHash;
  Mix(seed, text(key.fileName));
  Mix(seed, static_cast<std::size_t>(key.profile));
  Mix(seed, text(key.entry));
  for (const std::string& option : key.options) Mix(seed, text(option));
  return seed;
}

CompileCache::CompileCache(KeyHash hash, std::size_t entriesPerName, std::size_t maxEntries)
    : entriesPerName_(std::max<std::size_t>(entriesPerName, 1)),
      entries_(std::max<std::size_t>(maxEntries, 1), std::move(hash)) {}

std::shared_ptr<const cgc::CompileResult> CompileCache::Compile(const CompileKey& key,
                                                                const SourceReader& read) {
  const auto readsUnchanged = [&](const Entry& entry) {
    return std::all_of(entry.reads.begin(), entry.reads.end(), [&](const auto& earlier) {
      return cgc::SameContent(read(earlier.first), earlier.second);
    });
  };
  if (const Entry* found = entries_.Find(key, readsUnchanged)) return found->result;

  Entry entry;
  cgc::CompileRequest request;
  request.source = key.source;
  request.fileName = key.fileName;
  request.profile = key.profile;
  request.entry = key.entry;
  request.options = key.options;
  request.diagnosticStyle = ListingStyle();
  request.readFile = [&](const std::string& path) {
    cgc::SourceFile file = read(path);
    std::optional<std::string> text = cgc::IncludedText(file);
    entry.reads.emplace_back(path, std::move(file));
    return text;
  };
  entry.result = std::make_shared<const cgc::CompileResult>(cgc::Compile(request));
  ++compilesRun_;
  std::shared_ptr<const cgc::CompileResult> result = entry.result;
  Insert(key, std::move(entry));
  return result;
}

// The most recent, with the oldest entry of the same name out past its share, and the oldest
// of all out past the total.
void CompileCache::Insert(const CompileKey& key, Entry entry) {
  const auto sameName = [&](const CompileKey& other) { return other.fileName == key.fileName; };
  if (entries_.CountKeys(sameName) >= entriesPerName_) entries_.EraseOldestKey(sameName);
  entries_.Insert(key, std::move(entry));
}

CompileCache& RuntimeCompileCache() {
  static CompileCache cache;
  return cache;
}

}  // namespace quenvail::cg
