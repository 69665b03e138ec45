// Source locations and the diagnostics list every compiler stage reports into.
//
// A location is a file id, a line and a column. Ids index the file table kept here, so a location
// stays three integers however many includes, #line directives and macro expansions lie between:
// a token produced by a macro carries the location of the macro's use, a token of an included
// file the location in that file, and #line renames and renumbers what follows it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quenvail::cgc {

struct SourceLocation {
  std::uint32_t file = 0;  // id from Diagnostics::AddFile; 0 is the first file added
  std::uint32_t line = 0;  // 1-based; 0 when no line applies (command-line options)
  std::uint32_t column = 0;  // 1-based byte in its line; 0 when no column applies
  bool operator==(const SourceLocation&) const = default;
};

enum class Severity : std::uint8_t { Error, Warning };

// How a listing line is written. Cg: "file(line,col) : error: message", the form Cg users know
// (",col" left out when the column is 0). Gcc: "file:line:col: error: message", the form
// editors and problem matchers read (":col" left out when the column is 0).
enum class DiagnosticStyle : std::uint8_t { Cg, Gcc };

struct Diagnostic {
  Severity severity = Severity::Error;
  SourceLocation location;
  std::string message;
};

class Diagnostics {
 public:
  // Recording stops after this many entries, and the stages stop with it (the listing's last
  // line says so), so that no input can make the listing, or the time spent, grow without bound.
  static constexpr std::size_t kMaxEntries = 100;

  // The id of a file name; the same name always gives the same id.
  std::uint32_t AddFile(std::string_view name);
  std::string_view FileName(std::uint32_t file) const;

  void Error(SourceLocation at, std::string message);
  void Warning(SourceLocation at, std::string message);

  bool HasErrors() const { return errorCount_ > 0; }
  std::size_t ErrorCount() const { return errorCount_; }
  // True once kMaxEntries entries are recorded; stages may stop early then.
  bool Full() const { return entries_.size() >= kMaxEntries; }
  const std::vector<Diagnostic>& Entries() const { return entries_; }

  // One entry as a line of the listing (without its '\n'), in the given style.
  std::string Format(const Diagnostic& diagnostic, DiagnosticStyle style = DiagnosticStyle::Cg) const;
  // Every entry formatted, one per line, each ending in '\n'.
  std::string Listing(DiagnosticStyle style = DiagnosticStyle::Cg) const;

 private:
  void Add(Severity severity, SourceLocation at, std::string message);

  std::vector<std::string> files_;
  std::unordered_map<std::string, std::uint32_t> fileIds_;
  std::vector<Diagnostic> entries_;
  std::size_t errorCount_ = 0;
};

}  // namespace quenvail::cgc
