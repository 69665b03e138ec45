// Reading a source file without trusting what the path names (see regular_file.h), with the
// compiler's size limit and its words for a refusal. The main file and every included file are
// read this way.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace quenvail::cgc {

struct SourceFile {
  std::optional<std::string> text;  // nothing when the file was refused or could not be read
  std::string problem;              // why: "No such file or directory", "is a directory", ...
  bool tooLarge = false;            // over the size limit of one source file
  // When the file was last modified, as far as fstat could tell.
  std::optional<std::chrono::system_clock::time_point> modified;
  // The file was being written while it was read (its size changed): the text may be torn.
  bool changedWhileRead = false;
  std::size_t hash = 0;  // files::ContentHash of the text, taken as it was read
};

// The same text, or the same refusal, whenever either was modified.
bool SameContent(const SourceFile& a, const SourceFile& b);

SourceFile ReadSourceFile(const std::string& path);

// What the preprocessor is handed for an included file: its text; for an over-size file a
// stand-in one byte over the limit, which it reports as too large; nothing when unreadable.
std::optional<std::string> IncludedText(const SourceFile& file);

}  // namespace quenvail::cgc
