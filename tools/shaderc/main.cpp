// quenvail-shaderc: compiles one Cg file as the runtime does (see Usage below, or --help).
// Diagnostics go to standard error; on success the generated GLSL goes to the -o file (standard
// output without -o), and with -reflect the parameter table to standard output.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "quenvail/cgc/compiler.h"
#include "reflection_output.h"

namespace {

using quenvail::cgc::CompileRequest;
using quenvail::cgc::CompileResult;
using quenvail::cgc::DiagnosticStyle;
using quenvail::cgc::Profile;

constexpr const char* kUsage =
    "usage: quenvail-shaderc -profile vs_3_0|ps_3_0 [options] FILE.cg|-\n";

constexpr const char* kHelp =
    "Compiles one Cg program to GLSL 3.30 with the compiler the demo uses.\n"
    "\n"
    "options:\n"
    "  -profile vs_3_0|ps_3_0       the program's profile (required)\n"
    "  -entry NAME                  the entry function (default main)\n"
    "  -DNAME[=VALUE]               defines a preprocessor macro (NAME alone is 1)\n"
    "  -o FILE                      writes the GLSL to FILE instead of standard output\n"
    "  -reflect[=json]              prints the parameter table to standard output, as GLSL\n"
    "                               comments, or with =json as a JSON array\n"
    "  -fdiagnostics-format=cg|gcc  diagnostics as 'file(line,col) : error: message' (cg, the\n"
    "                               default) or 'file:line:col: error: message' (gcc)\n"
    "  -h, --help                   prints this help\n"
    "  --version                    prints the version\n"
    "  FILE.cg                      the source; '-' reads standard input, named <stdin> in\n"
    "                               diagnostics; #include \"x\" is found relative to FILE.cg\n"
    "\n"
    "exit status: 0 compiled (warnings included), 1 compile or file error, 2 usage error\n";

// Exit statuses.
constexpr int kCompiled = 0, kFailed = 1, kUsageError = 2;

enum class Reflection { None, Table, Json };

struct Options {
  CompileRequest request;
  bool haveProfile = false;
  std::string input;
  std::string outputPath;
  Reflection reflection = Reflection::None;
  bool help = false;
  bool version = false;
};

// Fills the options from the command line; the reason when it is not a valid one.
std::optional<std::string> ParseOptions(int argc, char** argv, Options& options) {
  CompileRequest& request = options.request;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "-h" || arg == "--help") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "-profile") {
      const char* profile = value();
      if (!profile) return "-profile needs a value";
      const std::string_view name = profile;
      if (name == "vs_3_0") {
        request.profile = Profile::VS_3_0;
      } else if (name == "ps_3_0") {
        request.profile = Profile::PS_3_0;
      } else {
        return "unknown profile '" + std::string(name) + "' (vs_3_0 or ps_3_0)";
      }
      options.haveProfile = true;
    } else if (arg == "-entry") {
      const char* entry = value();
      if (!entry) return "-entry needs a value";
      request.entry = entry;
    } else if (arg == "-o") {
      const char* path = value();
      if (!path) return "-o needs a value";
      options.outputPath = path;
    } else if (arg == "-reflect") {
      options.reflection = Reflection::Table;
    } else if (arg == "-reflect=json") {
      options.reflection = Reflection::Json;
    } else if (arg.starts_with("-fdiagnostics-format=")) {
      const std::string_view style = arg.substr(arg.find('=') + 1);
      if (style == "cg") {
        request.diagnosticStyle = DiagnosticStyle::Cg;
      } else if (style == "gcc") {
        request.diagnosticStyle = DiagnosticStyle::Gcc;
      } else {
        return "-fdiagnostics-format: expected cg or gcc, got '" + std::string(style) + "'";
      }
    } else if (arg.substr(0, 2) == "-D" && arg.size() > 2) {
      request.options.emplace_back(arg);
    } else if (arg.size() > 1 && arg[0] == '-') {
      return "unknown option '" + std::string(arg) + "'";
    } else if (options.input.empty()) {
      options.input = std::string(arg);
    } else {
      return "more than one input file";
    }
  }
  if (options.help || options.version) return std::nullopt;
  if (!options.haveProfile) return "no -profile given";
  if (options.input.empty()) return "no input file";
  return std::nullopt;
}

std::string SystemError() { return std::strerror(errno); }

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The text of the stream, up to one byte more than the compiler takes (which it reports), so
// that an endless stream such as /dev/zero ends; the reason when it cannot be read.
std::optional<std::string> ReadAll(std::FILE* file, std::string& text) {
  constexpr std::size_t kMostBytes = quenvail::cgc::kMaxSourceFileBytes + 1;
  char buffer[16384];
  std::size_t got = 0;
  while (text.size() < kMostBytes &&
         (got = std::fread(buffer, 1, std::min(sizeof buffer, kMostBytes - text.size()), file)) > 0)
    text.append(buffer, got);
  if (std::ferror(file)) return SystemError();
  return std::nullopt;
}

// The source named on the command line ('-': standard input); the message when it cannot be read.
std::optional<std::string> ReadSource(const std::string& input, std::string& text) {
  if (input == "-") {
    if (auto reason = ReadAll(stdin, text)) return "cannot read standard input: " + *reason;
    return std::nullopt;
  }
  if (IsDirectory(input)) return "'" + input + "' is a directory";
  std::FILE* file = std::fopen(input.c_str(), "rb");
  if (!file) return "cannot read '" + input + "': " + SystemError();
  const std::optional<std::string> reason = ReadAll(file, text);
  std::fclose(file);
  if (reason) return "cannot read '" + input + "': " + *reason;
  return std::nullopt;
}

// Writes the text to the file; the message when it cannot.
std::optional<std::string> WriteFile(const std::string& path, const std::string& text) {
  if (IsDirectory(path)) return "'" + path + "' is a directory";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot write '" + path + "': " + SystemError();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  std::string reason = written ? "" : SystemError();
  if (std::fclose(file) != 0 && written) reason = SystemError();
  if (!reason.empty()) return "cannot write '" + path + "': " + reason;
  return std::nullopt;
}

int Fail(const std::string& message) {
  std::cerr << "quenvail-shaderc: " << message << "\n";
  return kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<std::string> problem = ParseOptions(argc, argv, options)) {
    std::cerr << "quenvail-shaderc: " << *problem << "\n"
              << kUsage << "Try 'quenvail-shaderc --help' for the options.\n";
    return kUsageError;
  }
  if (options.help) {
    std::cout << kUsage << "\n" << kHelp;
    return kCompiled;
  }
  if (options.version) {
    std::cout << "quenvail-shaderc " << QV_VERSION << "\n";
    return kCompiled;
  }

  CompileRequest& request = options.request;
  request.fileName = options.input == "-" ? "<stdin>" : options.input;
  if (const auto problem = ReadSource(options.input, request.source)) return Fail(*problem);

  const CompileResult result = quenvail::cgc::Compile(request);
  std::cerr << result.listing;
  if (!result.ok) return kFailed;

  if (options.outputPath.empty()) {
    std::cout << result.shader.glsl;
  } else if (const auto problem = WriteFile(options.outputPath, result.shader.glsl)) {
    return Fail(*problem);
  }
  if (options.reflection == Reflection::Table) {
    std::cout << shaderc::ParameterTable(result.parameters);
  } else if (options.reflection == Reflection::Json) {
    std::cout << shaderc::ParameterJson(result.parameters);
  }
  std::cout.flush();
  return std::cout ? kCompiled : Fail("cannot write standard output");
}
