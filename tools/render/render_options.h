// quenvail-render's command line (see kHelp in render_options.cpp, or --help), read with the C
// library's getopt_long, so that every option takes its value as --opt=value or --opt value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace render_tool {

enum class StatsForm { Text, Json };

struct Options {
  long frames = 1;
  int width = 640;
  int height = 480;
  std::filesystem::path dir = ".";
  std::filesystem::path out;  // empty: no image written; "-": standard output
  bool strict = false;
  bool warningsAsErrors = false;  // with strict: warnings fail the run too
  StatsForm stats = StatsForm::Text;
  bool help = false;
  bool version = false;

  bool ImageToStandardOutput() const { return out == "-"; }
};

extern const char* const kUsage;
extern const char* const kHelp;

// Fills the options from the command line; the reason when it is not a valid one.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options);

}  // namespace render_tool
