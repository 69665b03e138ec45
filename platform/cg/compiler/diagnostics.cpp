/*
 * Turns file names into small ids, records the errors and warnings reported at places in those
 * files, and renders the record as text. Error and Warning both store through Add, which drops
 * what comes after kMaxEntries, and Listing writes the kept entries in the order they were
 * reported. An id is an index into files_, so it has meaning only for the Diagnostics object whose
 * AddFile gave it.
 */
#include "quenvail/cgc/diagnostics.h"

namespace quenvail::cgc {

std::uint32_t Diagnostics::AddFile(std::string_view name) {
  if (auto known = fileIds_.find(std::string(name)); known != fileIds_.end()) return known->second;
  // Tested after the lookup, so known names keep their ids when the table is full; new ones then
  // share kMaxFile.
  if (files_.size() >= kMaxFiles) return SourceLocation::kMaxFile;
  auto id = static_cast<std::uint32_t>(files_.size());
  fileIds_.emplace(std::string(name), id);
  files_.emplace_back(name);
  return id;
}

std::string_view Diagnostics::FileName(std::uint32_t file) const {
  if (file < files_.size()) return files_[file];
  return file == SourceLocation::kMaxFile ? kOverflowFileName : std::string_view("<unknown>");
}

void Diagnostics::Error(SourceLocation at, std::string message) {
  // Counted even if Add drops the entry, so an error after 100 recorded warnings still makes
  // HasErrors() true.
  ++errorCount_;
  Add(Severity::Error, at, std::move(message));
}

void Diagnostics::Warning(SourceLocation at, std::string message) {
  Add(Severity::Warning, at, std::move(message));
}

void Diagnostics::Add(Severity severity, SourceLocation at, std::string message) {
  if (entries_.size() < kMaxEntries) entries_.push_back({severity, at, std::move(message)});
}

std::string FormatPlace(std::string_view file, std::uint32_t line, std::uint32_t column,
                        DiagnosticStyle style) {
  const bool gcc = style == DiagnosticStyle::Gcc;
  std::string place(file);
  if (line == 0) return place + (gcc ? ": " : " : ");  // about the whole file
  place += gcc ? ':' : '(';
  place += std::to_string(line);
  if (column != 0) {
    place += gcc ? ':' : ',';
    place += std::to_string(column);
  }
  place += gcc ? ": " : ") : ";
  return place;
}

std::string Diagnostics::Format(const Diagnostic& diagnostic, DiagnosticStyle style) const {
  const SourceLocation& at = diagnostic.location;
  std::string line = FormatPlace(FileName(at.file), at.line, at.column, style);
  line += diagnostic.severity == Severity::Error ? "error: " : "warning: ";
  line += diagnostic.message;
  return line;
}

std::string Diagnostics::Listing(DiagnosticStyle style) const {
  std::string listing;
  for (const Diagnostic& diagnostic : entries_) {
    listing += Format(diagnostic, style);
    listing += '\n';
  }
  if (Full()) listing += "too many diagnostics; stopped here\n";
  return listing;
}

}  // namespace quenvail::cgc
