// Source locations and the diagnostics list every compiler stage reports into.
//
// A location is a file id, a line and a column. Ids index the file table kept here, so a location
// stays three integers however many includes, #line directives and macro expansions lie between:
// a token produced by a macro carries the location of the macro's use, a token of an included
// file the location in that file, and #line renames and renumbers what follows it.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace quenvail::cgc {

// Eight bytes, so that a token stays 32: file ids stop at kMaxFile (Diagnostics::AddFile gives
// every name past the table's capacity that id) and columns saturate at kMaxColumn.
struct SourceLocation {
  static constexpr std::uint32_t kMaxFile = 0xFFFF;
  static constexpr std::uint32_t kMaxColumn = 0xFFFF;

  constexpr SourceLocation() = default;
  constexpr SourceLocation(std::uint32_t fileId, std::uint32_t lineNumber,
                           std::uint32_t columnNumber = 0)
      : file(static_cast<std::uint16_t>(std::min(fileId, kMaxFile))),
        column(static_cast<std::uint16_t>(std::min(columnNumber, kMaxColumn))), line(lineNumber) {}

  std::uint16_t file = 0;    // id from Diagnostics::AddFile; 0 is the first file added
  std::uint16_t column = 0;  // 1-based byte in its line; 0 when no column applies
  std::uint32_t line = 0;    // 1-based; 0 when no line applies (command-line options)
  bool operator==(const SourceLocation&) const = default;
};

enum class Severity : std::uint8_t { Error, Warning };

// How a listing line is written. Cg: "file(line,col) : error: message", the form Cg users know
// (",col" left out when the column is 0). Gcc: "file:line:col: error: message", the form
// editors and problem matchers read (":col" left out when the column is 0).
enum class DiagnosticStyle : std::uint8_t { Cg, Gcc };

// Where a listing line points, in the given style: "file(line,col) : " or "file:line:col: ";
// "file : " or "file: " for line 0 (the whole file, or the command line).
std::string FormatPlace(std::string_view file, std::uint32_t line, std::uint32_t column,
                        DiagnosticStyle style);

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

  // Ids name at most this many files; past them every new name gets SourceLocation::kMaxFile,
  // which is listed as kOverflowFileName.
  static constexpr std::size_t kMaxFiles = SourceLocation::kMaxFile;
  static constexpr std::string_view kOverflowFileName = "<one of too many files>";

  // The id of a file name; the same name always gives the same id (while the table has room).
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
  std::string Format(const Diagnostic& diagnostic,
                     DiagnosticStyle style = DiagnosticStyle::Cg) const;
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
