// quenvail-shaderc: compiles Cg files as the runtime does (options in options.cpp, or --help).
// Diagnostics go to standard error; on success the generated GLSL goes to the -o file (standard
// output without -o), and with -reflect the parameter table to standard output. -E prints the
// preprocessed text instead; -link checks that a vertex and a pixel program fit each other.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "command_line.h"
#include "diagnostic_output.h"
#include "options.h"
#include "quenvail/cgc/compiler.h"
#include "reflection_output.h"

namespace {

using quenvail::cgc::CompileRequest;
using quenvail::cgc::CompileResult;
using quenvail::cgc::Profile;
using shaderc::Options;

// Exit statuses.
constexpr int kCompiled = 0, kFailed = 1, kUsageError = 2;

// One byte more than the compiler takes (which it reports), so that an endless stream such as
// /dev/zero ends.
constexpr std::size_t kMostSourceBytes = quenvail::cgc::kMaxSourceFileBytes + 1;

std::string SystemError() { return std::strerror(errno); }

bool IsDirectory(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_directory(path, error);
}

// The text of the stream, up to kMostSourceBytes; the reason when it cannot be read.
std::optional<std::string> ReadAll(std::FILE* file, std::string& text) {
  char buffer[16384];
  std::size_t got = 0;
  while (text.size() < kMostSourceBytes &&
         (got = std::fread(buffer, 1, std::min(sizeof buffer, kMostSourceBytes - text.size()),
                           file)) > 0)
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

// Writes the text to the file, or to standard output for "" and "-"; the message when it cannot.
std::optional<std::string> WriteOutput(const std::string& path, const std::string& text) {
  if (path.empty() || path == "-") {
    std::cout << text;
    return std::nullopt;
  }
  if (IsDirectory(path)) return "'" + path + "' is a directory";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return "cannot write '" + path + "': " + SystemError();
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  std::string reason = written ? "" : SystemError();
  if (std::fclose(file) != 0 && written) reason = SystemError();
  if (!reason.empty()) return "cannot write '" + path + "': " + reason;
  return std::nullopt;
}

void SayProblem(const std::string& message) {
  std::cerr << "quenvail-shaderc: " << message << "\n";
}

class Driver {
 public:
  explicit Driver(const Options& options)
      : options_(options),
        diagnostics_(options, Resolve(options.colour, shaderc::ColourByDefault()),
                     Resolve(options.caret, shaderc::CaretByDefault())) {}

  int Run() {
    bool ok = true;
    if (options_.link) {
      ok = Link();
    } else {
      for (const std::string& input : options_.inputs) ok &= Input(input);  // each, failed or not
    }
    diagnostics_.WriteSummary();
    std::cout.flush();
    if (!std::cout) {
      SayProblem("cannot write standard output");
      ok = false;
    }
    return ok ? kCompiled : kFailed;
  }

 private:
  static bool Resolve(shaderc::Choice choice, bool byDefault) {
    return choice == shaderc::Choice::Always || (choice == shaderc::Choice::Auto && byDefault);
  }

  // Reads one input into a request for the profile; false (said why) when it cannot be read.
  bool Request(const std::string& input, Profile profile, CompileRequest& request) {
    request.fileName = input == "-" ? "<stdin>" : input;
    request.profile = profile;
    request.entry = options_.entry;
    request.options = options_.compilerOptions;
    if (const auto problem = ReadSource(input, request.source)) {
      SayProblem(*problem);
      return false;
    }
    return true;
  }

  // Compiles one input; false when it failed (listed) or its output could not be written.
  bool Input(const std::string& input) {
    CompileRequest request;
    if (!Request(input, *options_.profile, request)) return false;
    if (options_.preprocessOnly) {
      const quenvail::cgc::PreprocessResult result = quenvail::cgc::PreprocessToText(request);
      if (!diagnostics_.Write(result.diagnostics, request.fileName, request.source)) return false;
      return Written(WriteOutput(options_.outputPath, result.text));
    }
    const CompileResult result = quenvail::cgc::Compile(request);
    if (!diagnostics_.Write(result.diagnostics, request.fileName, request.source) || !result.ok)
      return false;
    const bool glslToStandardOutput = !options_.syntaxOnly && options_.OutputToStandardOutput();
    if (options_.reflection == shaderc::Reflection::Json) {
      if (!options_.syntaxOnly && !glslToStandardOutput &&
          !Written(WriteOutput(options_.outputPath, result.shader.glsl)))
        return false;
      const shaderc::ProgramHeader header{std::string("quenvail-shaderc ") + QV_VERSION,
                                          request.profile, request.entry,
                                          glslToStandardOutput ? &result.shader.glsl : nullptr};
      std::cout << shaderc::ReflectionJson(header, result.shader, result.parameters);
      return true;
    }
    if (!options_.syntaxOnly && !Written(WriteOutput(options_.outputPath, result.shader.glsl)))
      return false;
    if (options_.reflection == shaderc::Reflection::Table)
      std::cout << shaderc::ParameterTable(result.parameters);
    return true;
  }

  // -link: both compile, and every input the pixel program reads is written by the vertex one.
  bool Link() {
    CompileRequest vertex, pixel;
    if (!Request(options_.inputs[0], Profile::VS_3_0, vertex) ||
        !Request(options_.inputs[1], Profile::PS_3_0, pixel))
      return false;
    const CompileResult vertexResult = quenvail::cgc::Compile(vertex);
    const CompileResult pixelResult = quenvail::cgc::Compile(pixel);
    const bool vertexOk =
        diagnostics_.Write(vertexResult.diagnostics, vertex.fileName, vertex.source);
    const bool pixelOk = diagnostics_.Write(pixelResult.diagnostics, pixel.fileName, pixel.source);
    if (!vertexOk || !pixelOk || !vertexResult.ok || !pixelResult.ok) return false;
    const std::vector<std::string> unwritten =
        quenvail::UnwrittenVaryings(vertexResult.shader, pixelResult.shader);
    for (const std::string& semantic : unwritten)
      diagnostics_.WriteFileError(pixel.fileName, "input " + semantic + " is not written by " +
                                                      vertex.fileName + " (it would read as zero)");
    return unwritten.empty();
  }

  // True when there was no problem; otherwise says it.
  static bool Written(const std::optional<std::string>& problem) {
    if (problem) SayProblem(*problem);
    return !problem;
  }

  const Options& options_;
  shaderc::DiagnosticWriter diagnostics_;
};

}  // namespace

int main(int argc, char** argv) {
  Options options;
  if (const std::optional<std::string> problem = shaderc::ParseOptions(argc, argv, options)) {
    tool_command_line::ShowUsageError("quenvail-shaderc", *problem, shaderc::kUsage);
    return kUsageError;
  }
  if (options.help) {
    std::cout << shaderc::kUsage << "\n" << shaderc::kHelp;
    return kCompiled;
  }
  if (options.version) {
    std::cout << "quenvail-shaderc " << QV_VERSION << "\n";
    return kCompiled;
  }
  return Driver(options).Run();
}
