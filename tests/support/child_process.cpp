#include "child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "text_files.h"

extern char** environ;

namespace qvtest {

namespace {

std::string NameOf(const std::string& variable) { return variable.substr(0, variable.find('=')); }

// This process's environment with the call's changes: a variable the call names is replaced
// by the call's "NAME=VALUE", or dropped for a bare "NAME".
std::vector<std::string> EnvironmentWith(const std::vector<std::string>& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry; ++entry) {
    const std::string name = NameOf(*entry);
    if (std::none_of(changes.begin(), changes.end(),
                     [&](const std::string& change) { return NameOf(change) == name; }))
      result.push_back(*entry);
  }
  for (const std::string& change : changes)
    if (change.find('=') != std::string::npos) result.push_back(change);
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

int StatusOf(int waited) {
  return WIFEXITED(waited) ? WEXITSTATUS(waited) : 128 + WTERMSIG(waited);
}

using Clock = std::chrono::steady_clock;

// The child's wait status once it ended, or none while it still runs at the deadline.
std::optional<int> WaitUntil(pid_t pid, Clock::time_point deadline) {
  for (;;) {
    int waited = 0;
    const pid_t result = waitpid(pid, &waited, WNOHANG);
    if (result == pid) return waited;
    if ((result < 0 && errno != EINTR) || Clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Kill(pid_t pid) {
  kill(pid, SIGKILL);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const ProcessCall& call) {
  io_.emplace("quenvail-process");
  const std::string in = (*io_ / "in").string(), out = (*io_ / "out").string(),
                    err = (*io_ / "err").string();
  WriteText(in, call.input);

  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), call.arguments.begin(), call.arguments.end());
  std::vector<std::string> environment = EnvironmentWith(call.environment);
  const std::vector<char*> argv = Pointers(arguments), envp = Pointers(environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (!call.directory.empty())
    posix_spawn_file_actions_addchdir_np(&actions, call.directory.c_str());
  pid_t child = -1;
  if (posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), envp.data()) == 0)
    pid_ = child;
  posix_spawn_file_actions_destroy(&actions);
}

ChildProcess::~ChildProcess() { Stop(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), io_(std::move(other.io_)) {}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    Stop();
    pid_ = std::exchange(other.pid_, -1);
    io_ = std::move(other.io_);
  }
  return *this;
}

void ChildProcess::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  if (!WaitUntil(pid_, Clock::now() + std::chrono::seconds(5))) Kill(pid_);
  pid_ = -1;
}

ProcessRun ChildProcess::Wait(std::chrono::milliseconds limit) {
  ProcessRun run;
  if (pid_ <= 0) return run;
  const std::optional<int> waited = WaitUntil(pid_, Clock::now() + limit);
  if (!waited) Kill(pid_);
  pid_ = -1;
  run.finished = waited.has_value();
  if (waited) run.status = StatusOf(*waited);
  run.out = ReadText(*io_ / "out");
  run.err = ReadText(*io_ / "err");
  return run;
}

ProcessRun RunProcess(const std::string& program, const ProcessCall& call,
                      std::chrono::milliseconds limit) {
  return ChildProcess(program, call).Wait(limit);
}

}  // namespace qvtest
