// Compile results kept for reuse: a program compiled again from the same inputs (the same text,
// the same included files as read now, the same profile, entry and options) gets the earlier
// result instead of a new compile. The cache is small and bounded (a few entries per file name,
// least recently used out), so a file that changes in every frame does not grow memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "quenvail/cgc/compiler.h"
#include "quenvail/cgc/source_file.h"
#include "quenvail/lru_cache.h"

namespace quenvail::cg {

// What decides a compile's result, apart from the files it includes.
struct CompileKey {
  std::string fileName;  // as shown in the listing; includes are found relative to it
  std::string source;
  std::size_t sourceHash = 0;  // files::ContentHash(source), taken where the source was read
  cgc::Profile profile = cgc::Profile::VS_3_0;
  std::string entry;
  std::vector<std::string> options;  // -D definitions among them
  bool operator==(const CompileKey&) const = default;
};

// Mixes the source's hash with the rest of the key; the source's bytes are not hashed again.
std::size_t HashOf(const CompileKey& key);

using KeyHash = std::function<std::size_t(const CompileKey&)>;
using SourceReader = std::function<cgc::SourceFile(const std::string& path)>;

class CompileCache {
 public:
  // The hash only narrows the search; a hit needs the whole key to be equal.
  explicit CompileCache(KeyHash hash = HashOf, std::size_t entriesPerName = 4,
                        std::size_t maxEntries = 32);

  // The result for key, its included files read through read: an earlier result when the key
  // and every file that compile read, read again now, are the same; otherwise a new compile.
  std::shared_ptr<const cgc::CompileResult> Compile(const CompileKey& key,
                                                    const SourceReader& read);

  std::uint64_t compilesRun() const { return compilesRun_; }
  std::size_t size() const { return entries_.size(); }

 private:
  // A compile's result with the included files it read; a key has one per version of them.
  struct Entry {
    std::vector<std::pair<std::string, cgc::SourceFile>> reads;  // included files, as read
    std::shared_ptr<const cgc::CompileResult> result;
  };
  void Insert(const CompileKey& key, Entry entry);

  std::size_t entriesPerName_;
  LruCache<CompileKey, Entry, KeyHash> entries_;  // at most maxEntries in all
  std::uint64_t compilesRun_ = 0;
};

// The runtime's cache, which cgCreateProgram and cgCreateProgramFromFile compile through.
CompileCache& RuntimeCompileCache();

}  // namespace quenvail::cg
