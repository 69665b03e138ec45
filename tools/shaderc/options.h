// quenvail-shaderc's command line: what it may hold (see kHelp in options.cpp) and its reading,
// with the C library's getopt_long_only, so that options take the single-dash long form of the
// Cg compiler (-profile, -entry) and the usual short ones (-o, -D, -I, -E, -w).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "quenvail/cgc/compiler.h"

namespace shaderc {

enum class Reflection { None, Table, Json };
enum class Warnings { Shown, Hidden, Errors };  // default, -w, -Werror
enum class DiagnosticsForm { Cg, Gcc, Json };
enum class Choice { Auto, Always, Never };  // colour and caret: auto means "on a terminal"

struct Options {
  std::optional<quenvail::cgc::Profile> profile;
  std::string entry = "main";
  std::vector<std::string>
      compilerOptions;              // -D, -U and -I, in their order, as the compiler takes them
  std::vector<std::string> inputs;  // "-" is standard input
  std::string outputPath;           // empty or "-": standard output
  Reflection reflection = Reflection::None;
  Warnings warnings = Warnings::Shown;
  DiagnosticsForm diagnosticsForm = DiagnosticsForm::Cg;
  Choice colour = Choice::Auto;
  Choice caret = Choice::Auto;
  bool preprocessOnly = false;  // -E
  bool syntaxOnly = false;      // -fsyntax-only: compile, write no GLSL
  bool link = false;            // -link VERTEX PIXEL
  bool help = false;
  bool version = false;

  bool OutputToStandardOutput() const { return outputPath.empty() || outputPath == "-"; }
};

extern const char* const kUsage;
extern const char* const kHelp;

// Fills the options from the command line; the reason when it is not a valid one.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options);

}  // namespace shaderc
