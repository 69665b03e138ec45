// The one way the tests run a program: arguments, standard input, working folder and
// environment in; exit status and both outputs out. RunProcess waits for the program's end;
// a ChildProcess runs beside the test until it is waited for.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "temp_folder.h"

namespace qvtest {

struct ProcessCall {
  std::vector<std::string> arguments = {};  // after the program's own name
  std::string input = {};                   // standard input
  std::filesystem::path directory = {};     // working folder; empty: the test's own
  // On top of the test's environment: "NAME=VALUE" sets a variable, "NAME" alone removes it.
  std::vector<std::string> environment = {};
};

struct ProcessRun {
  bool finished = false;  // ended by itself within the time limit
  int status = -1;        // exit status, 128 + the signal that ended it; -1 unless finished
  std::string out;
  std::string err;
};

// A program started with the call (found on PATH when its name has no slash). Its outputs go
// to files of its own, so it never blocks on a pipe nobody reads. File descriptors the test
// opened without close-on-exec are inherited, as a shell would pass them.
class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const std::string& program, const ProcessCall& call);
  // One still running is asked to end (SIGTERM), and killed if it has not within seconds.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;

  bool started() const { return pid_ > 0; }
  // Waits for the end; past the limit the program is killed (SIGKILL) and not finished.
  ProcessRun Wait(std::chrono::milliseconds limit);

 private:
  void Stop();
  pid_t pid_ = -1;
  std::optional<TempFolder> io_;  // standard input and both outputs
};

ProcessRun RunProcess(const std::string& program, const ProcessCall& call,
                      std::chrono::milliseconds limit = std::chrono::minutes(4));

}  // namespace qvtest
