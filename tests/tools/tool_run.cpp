#include "tool_run.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <regex>

extern char** environ;

namespace tools_test {

namespace fs = std::filesystem;

ToolRun RunTool(const std::string& program, const ToolCall& call) {
  const fs::path io = fs::temp_directory_path() /
                      ("quenvail-tool-run-" + std::to_string(getpid()) + "-" +
                       std::to_string(reinterpret_cast<std::uintptr_t>(&call)));
  fs::create_directories(io);
  const fs::path in = io / "in", out = io / "out", err = io / "err";
  WriteText(in, call.input);

  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);

  // The test's environment with the call's variables replacing those of the same name.
  std::vector<std::string> environment;
  for (char** entry = environ; *entry; ++entry) {
    const std::string variable = *entry;
    const std::string name = variable.substr(0, variable.find('=') + 1);
    bool replaced = false;
    for (const std::string& set : call.environment) replaced |= set.rfind(name, 0) == 0;
    if (!replaced) environment.push_back(variable);
  }
  environment.insert(environment.end(), call.environment.begin(), call.environment.end());
  std::vector<char*> envp;
  for (std::string& variable : environment) envp.push_back(variable.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!call.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, call.directory.c_str());
  ToolRun run;
  pid_t child = 0;
  if (posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  run.out = ReadText(out);
  run.err = ReadText(err);
  fs::remove_all(io);
  return run;
}

fs::path SourceDir() {
  const char* dir = std::getenv("QV_SOURCE_DIR");
  return dir ? fs::path(dir) : fs::path(QV_TOOLS_SOURCE_DIR);
}

std::string RegexEscape(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (std::strchr("\\^$.|?*+()[]{}", c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

std::string WithDir(std::string text, const std::string& replacement) {
  for (std::size_t at = text.find("{dir}"); at != std::string::npos;
       at = text.find("{dir}", at + replacement.size()))
    text.replace(at, 5, replacement);
  return text;
}

bool Matches(const std::string& text, const std::string& pattern) {
  return std::regex_search(text, std::regex(pattern));
}

void ScratchTest::SetUp() {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(test->test_suite_name()) + "-" + test->name();
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests are named "Suite/Test/3"
  scratch_ = fs::temp_directory_path() / ("quenvail-tools-" + std::to_string(getpid()) + "-" + name);
  fs::remove_all(scratch_);
  fs::create_directories(scratch_);
}

void ScratchTest::TearDown() { fs::remove_all(scratch_); }

}  // namespace tools_test
