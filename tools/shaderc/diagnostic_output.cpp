#include "diagnostic_output.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "reflection_output.h"
#include "regular_file.h"

namespace shaderc {

using quenvail::cgc::Diagnostic;
using quenvail::cgc::Diagnostics;
using quenvail::cgc::Severity;

namespace {

// ANSI colours, as compilers use them: bold for the place, red errors, magenta warnings, a green
// caret.
constexpr const char* kBold = "\033[1m";
constexpr const char* kRed = "\033[1;31m";
constexpr const char* kMagenta = "\033[1;35m";
constexpr const char* kGreen = "\033[1;32m";
constexpr const char* kReset = "\033[0m";

std::string Plural(std::size_t count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// Line `line` (1-based) of the text, without its end; empty when there is none. A lone CR ends
// a line too, as the compiler counts them.
std::string LineOf(const std::string& text, std::uint32_t line) {
  std::size_t start = 0;
  for (std::uint32_t n = 1; n < line; ++n) {
    const std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) return "";
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  return text.substr(start, text.find_first_of("\r\n", start) - start);
}

// The caret under byte `column` of the line: tabs kept, so that it lines up as the line shows.
std::string CaretLine(const std::string& source, std::uint32_t column) {
  std::string line;
  for (std::uint32_t i = 0; i + 1 < column; ++i)
    line += i < source.size() && source[i] == '\t' ? '\t' : ' ';
  return line + '^';
}

}  // namespace

bool ColourByDefault() { return isatty(STDERR_FILENO) && !std::getenv("NO_COLOR"); }
bool CaretByDefault() { return isatty(STDERR_FILENO); }

DiagnosticWriter::DiagnosticWriter(const Options& options, bool colour, bool caret)
    : options_(options), colour_(colour && options.diagnosticsForm != DiagnosticsForm::Json),
      caret_(caret && options.diagnosticsForm != DiagnosticsForm::Json) {}

bool DiagnosticWriter::Write(const Diagnostics& diagnostics, const std::string& mainFile,
                             const std::string& mainText) {
  texts_.insert_or_assign(mainFile, mainText);
  bool failed = false;
  for (const Diagnostic& entry : diagnostics.Entries()) {
    const bool warning = entry.severity == Severity::Warning;
    if (warning && options_.warnings == Warnings::Hidden) continue;
    const bool error = !warning || options_.warnings == Warnings::Errors;
    failed |= error;
    const std::string message = warning && error ? entry.message + " [-Werror]" : entry.message;
    WriteEntry(std::string(diagnostics.FileName(entry.location.file)), entry.location.line,
               entry.location.column, error, message);
  }
  if (diagnostics.Full() && options_.diagnosticsForm != DiagnosticsForm::Json)
    std::cerr << "too many diagnostics; stopped here\n";
  return !failed;
}

void DiagnosticWriter::WriteFileError(const std::string& file, const std::string& message) {
  WriteEntry(file, 0, 0, true, message);
}

void DiagnosticWriter::WriteSummary() {
  if (!caret_ || errors_ + warnings_ == 0) return;
  std::string summary;
  if (errors_ > 0) summary = Plural(errors_, "error");
  if (warnings_ > 0) summary += (summary.empty() ? "" : ", ") + Plural(warnings_, "warning");
  std::cerr << summary << '\n';
}

void DiagnosticWriter::WriteEntry(const std::string& file, std::uint32_t line, std::uint32_t column,
                                  bool error, const std::string& message) {
  ++(error ? errors_ : warnings_);
  const char* severity = error ? "error" : "warning";
  if (options_.diagnosticsForm == DiagnosticsForm::Json) {
    const auto number = [](std::uint32_t n) {
      return n == 0 ? std::string("null") : std::to_string(n);
    };
    std::cerr << "{\"file\": " << JsonString(file) << ", \"line\": " << number(line)
              << ", \"column\": " << number(column) << ", \"severity\": \"" << severity
              << "\", \"message\": " << JsonString(message) << "}\n";
    return;
  }
  const std::string place = quenvail::cgc::FormatPlace(
      file, line, column,
      options_.diagnosticsForm == DiagnosticsForm::Gcc ? quenvail::cgc::DiagnosticStyle::Gcc
                                                       : quenvail::cgc::DiagnosticStyle::Cg);
  std::cerr << Painted(kBold, place)
            << Painted(error ? kRed : kMagenta, std::string(severity) + ":") << ' ' << message
            << '\n';
  if (!caret_ || line == 0) return;
  const std::string source = SourceLine(file, line);
  if (source.empty()) return;
  std::cerr << source << '\n';
  if (column > 0) std::cerr << Painted(kGreen, CaretLine(source, column)) << '\n';
}

std::string DiagnosticWriter::SourceLine(const std::string& file, std::uint32_t line) {
  auto known = texts_.find(file);
  if (known == texts_.end()) {
    // Included files are read again for their lines, as safely as the compiler read them.
    constexpr std::size_t kMostBytes = 1 << 20;
    known = texts_.emplace(file, quenvail::files::ReadRegularFile(file, kMostBytes).bytes).first;
  }
  return LineOf(known->second, line);
}

std::string DiagnosticWriter::Painted(const char* colour, const std::string& text) const {
  return colour_ ? colour + text + kReset : text;
}

}  // namespace shaderc
