// How quenvail-shaderc writes a compile's diagnostics to standard error: in the Cg or the gcc
// form (optionally with colour, the source line and a caret under the column), or one JSON
// object a line; warnings shown, hidden (-w) or made errors (-Werror); and the closing count.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "options.h"
#include "quenvail/cgc/compiler.h"

namespace shaderc {

class DiagnosticWriter {
 public:
  // Colour and caret already decided (auto resolved against the terminal).
  DiagnosticWriter(const Options& options, bool colour, bool caret);

  // Writes the entries of one compile; `mainFile` names the input whose text is `mainText`
  // (other files are read from disk when their lines are shown). False when an error, or a
  // warning under -Werror, was among them.
  bool Write(const quenvail::cgc::Diagnostics& diagnostics, const std::string& mainFile,
             const std::string& mainText);
  // One error of the tool's own about a file (line 0: the whole file).
  void WriteFileError(const std::string& file, const std::string& message);
  // "2 errors, 1 warning" when the caret form is on and there were any.
  void WriteSummary();

 private:
  void WriteEntry(const std::string& file, std::uint32_t line, std::uint32_t column, bool error,
                  const std::string& message);
  std::string SourceLine(const std::string& file, std::uint32_t line);
  std::string Painted(const char* colour, const std::string& text) const;

  const Options& options_;
  bool colour_;
  bool caret_;
  std::map<std::string, std::string> texts_;  // files whose lines were shown
  std::size_t errors_ = 0;
  std::size_t warnings_ = 0;
};

// Whether standard error is a terminal, and colour is wanted there (NO_COLOR unset).
bool ColourByDefault();
bool CaretByDefault();

}  // namespace shaderc
