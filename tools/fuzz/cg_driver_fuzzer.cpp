// The whole path from Cg to the driver: every program the compiler accepts is made into a shader
// on the Direct3D 9 device and linked by a draw, with the real OpenGL driver (in cg_driver_check,
// a server process restarted when it dies, so a driver crash is a finding and not the fuzzer's
// end), and checked by glslangValidator. A refusal
// or a crash is a finding: the GLSL and the reason go to standard error and the fuzzer aborts, so
// libFuzzer keeps the input.
//
// Known kinds of finding can be let through while their fix is pending, so that the run goes on
// to find others: --qv-skip=KIND[,KIND...] (libFuzzer ignores flags that start with "--"), kinds:
//   division  the driver dies of SIGFPE (integer division or remainder of constants)
//   reserved  a name that GLSL reserves
//   names     a name that collides with a generated one (cg_ or qv_ names)
//   scopes    a redeclaration, or a call through a name that a variable hides
// When the fuzzer ends it prints its figures (programs accepted, pairs linked, server restarts,
// findings let through by kind), and with --qv-figures=FILE also appends them to FILE as one
// line, so that the jobs of a -fork run can be summed.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "driver_check_protocol.h"
#include "fuzz_input.h"

extern char** environ;

namespace {

using namespace quenvail;
using namespace quenvail::fuzz;

// What each kind's findings say, in the driver's log or glslangValidator's output.
const std::map<std::string, std::regex>& Kinds() {
  static const std::map<std::string, std::regex> kinds = {
      {"division", std::regex("killed by signal 8\\b")},
      // Mesa and glslang read a reserved word where a name should be as a syntax error at a
      // keyword's token (BASIC_TYPE_TOK, ISAMPLER2D), not at a name, a number or punctuation.
      {"reserved", std::regex("reserved|unexpected (?!(NEW_)?IDENTIFIER\\b|\\w*(CONSTANT|LEFT_|"
                              "RIGHT_|COMMA|COLON|DOT|_OP|ASSIGN|EQUAL))[A-Z][A-Z0-9_]*, expecting",
                              std::regex::icase)},
      {"names", std::regex("[`'\"](cg|qv)_\\w*['\"]|conflicts with non-function")},
      {"scopes", std::regex("redeclar|redefin|already declared|is not a function|"
                            "not a function|no function with name|called object|"
                            "function syntax on variable",
                            std::regex::icase)},
  };
  return kinds;
}

std::vector<std::string> g_skipped;        // kinds let through
std::map<std::string, long> g_letThrough;  // their counts so far
long g_accepted = 0, g_linked = 0, g_serverRestarts = 0;

std::filesystem::path g_serverPath;

// A child process with pipes to its standard input and output.
struct Child {
  pid_t pid = -1;
  int in = -1;   // its standard input
  int out = -1;  // its standard output
};

Child Spawn(const std::vector<std::string>& argv) {
  int toChild[2], fromChild[2];
  if (pipe(toChild) != 0 || pipe(fromChild) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, toChild[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, fromChild[1], STDOUT_FILENO);
  for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
    posix_spawn_file_actions_addclose(&actions, fd);
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  Child child;
  if (posix_spawn(&child.pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::fprintf(stderr, "cg_driver_fuzzer: cannot start %s\n", args[0]);
    std::abort();
  }
  posix_spawn_file_actions_destroy(&actions);
  close(toChild[0]);
  close(fromChild[1]);
  child.in = toChild[1];
  child.out = fromChild[0];
  return child;
}

// How a child ended, as a finding's first words.
std::string Ending(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return "the driver server ended";
  if (WIFSIGNALED(status))
    return "the driver server was killed by signal " + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  return "the driver server exited with status " + std::to_string(WEXITSTATUS(status));
}

Child g_server;

void StopServer() {
  if (g_server.pid < 0) return;
  close(g_server.in);
  close(g_server.out);
  waitpid(g_server.pid, nullptr, 0);
  g_server = {};
}

// A shader's tokens as the server reads them.
std::string TokenText(const CompiledShader& shader) {
  const std::vector<std::uint32_t> tokens = EncodeShader(shader);
  return std::string(reinterpret_cast<const char*>(tokens.data()),
                     tokens.size() * sizeof tokens[0]);
}

// The device's verdict on a pair; nothing when the server died on it (the reason in log).
std::optional<Verdict> AskDriver(const CompiledShader& vertex, const CompiledShader& pixel,
                                 std::string& log) {
  if (g_server.pid < 0) g_server = Spawn({g_serverPath.string()});
  Verdict verdict{};
  if (WriteText(g_server.in, TokenText(vertex)) && WriteText(g_server.in, TokenText(pixel)) &&
      ReadAnswer(g_server.out, verdict, log)) {
    return verdict;
  }
  close(g_server.in);
  close(g_server.out);
  log = Ending(g_server.pid);
  g_server = {};
  ++g_serverRestarts;
  return std::nullopt;
}

// glslangValidator's output on a stage's text; empty when it accepts it.
std::string AskGlslang(ShaderStage stage, const std::string& glsl) {
  Child child = Spawn({"/usr/bin/glslangValidator", "--stdin", "-S",
                       stage == ShaderStage::Vertex ? "vert" : "frag"});
  const bool sent = WriteAll(child.in, glsl.data(), glsl.size());
  close(child.in);
  std::string output;
  char buffer[4096];
  for (ssize_t n; (n = read(child.out, buffer, sizeof buffer)) > 0;) output.append(buffer, n);
  close(child.out);
  int status = 0;
  waitpid(child.pid, &status, 0);
  if (sent && WIFEXITED(status) && WEXITSTATUS(status) == 0) return "";
  return output.empty() ? "glslangValidator failed" : output;
}

// The pixel shader paired with a vertex program: it writes white.
CompiledShader PlainPixel() {
  CompiledShader pixel;
  pixel.stage = ShaderStage::Pixel;
  pixel.glsl = "#version 330 core\nout vec4 qv_oC0;\nvoid main() { qv_oC0 = vec4(1.0); }\n";
  return pixel;
}

// A vertex shader for a pixel program: it writes the even-numbered of the pixel program's
// varyings; the device leaves the others unwritten, so its defines make them read as zero.
CompiledShader PairForPixel(const CompiledShader& pixel) {
  CompiledShader vertex;
  vertex.glsl = "#version 330 core\n";
  std::string body;
  for (std::size_t i = 0; i < pixel.varyings.size(); i += 2) {
    const std::string& semantic = pixel.varyings[i];
    vertex.varyings.push_back(semantic);
    vertex.glsl += "out vec4 qv_v_" + semantic + ";\n";
    body += "  qv_v_" + semantic + " = vec4(0.25);\n";
  }
  vertex.glsl += "void main() {\n" + body + "  gl_Position = vec4(0.0, 0.0, 0.0, 1.0);\n}\n";
  return vertex;
}

// The kind a finding is of, when it is one of those let through.
std::optional<std::string> SkippedKind(const std::string& reason) {
  for (const std::string& kind : g_skipped)
    if (std::regex_search(reason, Kinds().at(kind))) return kind;
  return std::nullopt;
}

void Finding(const std::string& reason, const CompiledShader& shader) {
  if (std::optional<std::string> kind = SkippedKind(reason)) {
    ++g_letThrough[*kind];
    return;
  }
  std::fprintf(stderr, "\n=== cg_driver_fuzzer finding: %s\n=== the %s GLSL:\n%s\n===\n",
               reason.c_str(), shader.stage == ShaderStage::Vertex ? "vertex" : "pixel",
               shader.glsl.c_str());
  std::abort();
}

std::string g_figuresFile;

void PrintFigures() {
  std::string line = std::to_string(g_accepted) + " accepted, " + std::to_string(g_linked) +
                     " linked, " + std::to_string(g_serverRestarts) + " server restarts";
  for (const auto& [kind, count] : g_letThrough) line += ", " + kind + " " + std::to_string(count);
  line += "\n";
  std::fprintf(stderr, "cg_driver_fuzzer: %s", line.c_str());
  if (g_figuresFile.empty()) return;
  if (std::FILE* file = std::fopen(g_figuresFile.c_str(), "a")) {
    std::fputs(line.c_str(), file);
    std::fclose(file);
  }
}

// Inputs that compiled lately, to mutate instead of one that does not: the corpus also keeps
// inputs the compiler refuses (for their new coverage), and their mutations rarely compile.
std::vector<std::string> g_compiling;
constexpr std::size_t kCompilingKept = 256;
std::size_t g_nextKept = 0;

void KeepCompiling(const std::uint8_t* data, std::size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  if (g_compiling.size() < kCompilingKept) {
    g_compiling.push_back(std::move(input));
  } else {
    g_compiling[g_nextKept++ % kCompilingKept] = std::move(input);
  }
}

bool Compiles(const std::uint8_t* data, std::size_t size) {
  return cgc::Compile(cgc::FuzzRequest(data, size)).ok;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  signal(SIGPIPE, SIG_IGN);  // a dead server shows as a failed write
  g_serverPath = std::filesystem::canonical("/proc/self/exe").parent_path() / "cg_driver_check";
  const std::string flag = "--qv-skip=", figures = "--qv-figures=";
  for (int i = 1; i < *argc; ++i) {
    const std::string arg = (*argv)[i];
    if (arg.rfind(figures, 0) == 0) g_figuresFile = arg.substr(figures.size());
    if (arg.rfind(flag, 0) != 0) continue;
    std::string list = arg.substr(flag.size()) + ",";
    for (std::size_t at; (at = list.find(',')) != std::string::npos; list.erase(0, at + 1)) {
      const std::string kind = list.substr(0, at);
      if (kind.empty()) continue;
      if (!Kinds().contains(kind)) {
        std::fprintf(stderr, "cg_driver_fuzzer: unknown kind '%s' in %s\n", kind.c_str(),
                     arg.c_str());
        std::exit(2);
      }
      g_skipped.push_back(kind);
    }
  }
  std::atexit([] {
    StopServer();
    PrintFigures();
  });
  return 0;
}

// Most mutations of a program break its compile, and only what compiles reaches the driver: a
// few mutations are tried for one that still compiles (the compile fuzzer covers the rest), of an
// input that compiles.
extern "C" std::size_t LLVMFuzzerMutate(std::uint8_t* data, std::size_t size, std::size_t maxSize);

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned seed) {
  constexpr int kTries = 16;
  if (!g_compiling.empty() && !Compiles(data, size)) {
    const std::string& base = g_compiling[seed % g_compiling.size()];
    if (base.size() <= maxSize) {
      std::copy(base.begin(), base.end(), data);
      size = base.size();
    }
  }
  const std::vector<std::uint8_t> original(data, data + size);
  std::size_t mutated = size;
  for (int attempt = 0; attempt < kTries; ++attempt) {
    std::copy(original.begin(), original.end(), data);
    mutated = LLVMFuzzerMutate(data, size, maxSize);
    if (Compiles(data, mutated)) break;
  }
  return mutated;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const cgc::CompileResult result = cgc::Compile(cgc::FuzzRequest(data, size));
  if (!result.ok) return 0;
  ++g_accepted;
  KeepCompiling(data, size);
  const CompiledShader& shader = result.shader;
  const bool pixelProgram = shader.stage == ShaderStage::Pixel;
  std::string log;
  const std::optional<Verdict> verdict = pixelProgram ? AskDriver(PairForPixel(shader), shader, log)
                                                      : AskDriver(shader, PlainPixel(), log);
  if (!verdict) {
    Finding(log, shader);
    return 0;
  }
  switch (*verdict) {
    case Verdict::Linked: ++g_linked; break;
    case Verdict::VertexRefused:
      Finding("the driver refused the vertex shader: " + log, shader);
      break;
    case Verdict::PixelRefused:
      Finding("the driver refused the pixel shader: " + log, shader);
      break;
    case Verdict::LinkRefused: Finding("the driver refused to link: " + log, shader); break;
    case Verdict::DeviceRefused: Finding("the device refused the pair: " + log, shader); break;
  }
  const std::string glslang = AskGlslang(shader.stage, shader.glsl);
  if (!glslang.empty()) Finding("glslangValidator refused it: " + glslang, shader);
  return 0;
}
