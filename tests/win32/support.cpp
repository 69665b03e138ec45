#include "support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <thread>

extern char** environ;

ScopedEnv::ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value)
    setenv(name_.c_str(), value->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (saved_)
    setenv(name_.c_str(), saved_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

namespace {

std::vector<std::string> EnvironmentWith(const EnvChanges& changes) {
  std::vector<std::string> result;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    const bool changed =
        std::any_of(changes.begin(), changes.end(), [&](auto& c) { return c.first == name; });
    if (!changed) result.push_back(text);
  }
  for (auto& [name, value] : changes) {
    if (value) result.push_back(name + "=" + *value);
  }
  return result;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (auto& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

ChildProcess StartProcess(const std::vector<std::string>& argv, const EnvChanges& env,
                          const std::string& folder, bool captureStderr) {
  std::vector<std::string> args = argv;
  std::vector<std::string> environment = EnvironmentWith(env);
  std::vector<char*> argp = Pointers(args), envp = Pointers(environment);
  int pipeFds[2] = {-1, -1};
  if (captureStderr && pipe2(pipeFds, O_CLOEXEC) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    if (captureStderr) dup2(pipeFds[1], STDERR_FILENO);
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    execve(argp[0], argp.data(), envp.data());
    _exit(127);
  }
  ChildProcess child{pid, -1};
  if (captureStderr) {
    close(pipeFds[1]);
    child.stderrPipe = pipeFds[0];
  }
  return child;
}

std::optional<int> WaitForExit(ChildProcess& child, std::chrono::milliseconds timeout) {
  if (child.pid <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      child.pid = -1;
      return std::nullopt;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  child.pid = -1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + WTERMSIG(status);
}

std::string ReadAll(int fd) {
  std::string text;
  char buffer[4096];
  ssize_t n;
  while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, (size_t)n);
  close(fd);
  return text;
}

namespace {

// Runs an X client (or the server itself) on a display, its output discarded.
pid_t StartClient(const std::string& display, std::vector<const char*> argv) {
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    dup2(null, STDERR_FILENO);
    if (!display.empty()) setenv("DISPLAY", display.c_str(), 1);
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  return pid;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  const std::string displayFd = std::to_string(fds[1]);
  pid_ = StartClient("", {"Xvfb", "-displayfd", displayFd.c_str(), "-screen", "0", "1280x1024x24",
                          "-nolisten", "tcp", "-noreset"});
  close(fds[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

XServer::~XServer() {
  for (pid_t pid : {windowManager_, pid_}) {
    if (pid <= 0) continue;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
}

bool XServer::StartWindowManager() {
  if (!running()) return false;
  windowManager_ = StartClient(display_, {"openbox", "--sm-disable"});
  // A window manager announces itself on the root window once it manages windows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    ChildProcess check{
        StartClient(display_,
                    {"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"}),
        -1};
    if (WaitForExit(check, std::chrono::seconds(5)) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

namespace {

// Standard output of an X client run on the given display; none when it fails.
std::optional<std::string> OutputOf(const std::string& display, std::vector<const char*> argv) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  argv.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    setenv("DISPLAY", display.c_str(), 1);
    execvp(argv[0], const_cast<char* const*>(argv.data()));
    _exit(127);
  }
  close(out[1]);
  std::string text = ReadAll(out[0]);
  ChildProcess child{pid, -1};
  if (WaitForExit(child, std::chrono::seconds(10)) != 0) return std::nullopt;
  return text;
}

std::vector<int> NumbersAfter(const std::string& text, const std::string& label) {
  std::vector<int> numbers;
  const size_t at = text.find(label);
  if (at == std::string::npos) return numbers;
  const std::string line = text.substr(at + label.size(), text.find('\n', at) - at - label.size());
  const std::regex number(R"(-?\d+)");
  for (auto it = std::sregex_iterator(line.begin(), line.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi(it->str()));
  }
  return numbers;
}

}  // namespace

std::optional<XWindowGeometry> QueryXWindow(const std::string& display, const std::string& title) {
  const auto info = OutputOf(display, {"xwininfo", "-name", title.c_str()});
  const auto frame = OutputOf(display, {"xprop", "-name", title.c_str(), "_NET_FRAME_EXTENTS"});
  if (!info || !frame) return std::nullopt;
  auto first = [&](const char* label) {
    const std::vector<int> numbers = NumbersAfter(*info, label);
    return numbers.empty() ? -1 : numbers[0];
  };
  // left, right, top, bottom; absent where no window manager frames the window.
  std::vector<int> extents = NumbersAfter(*frame, "_NET_FRAME_EXTENTS(CARDINAL) =");
  extents.resize(4, 0);
  return XWindowGeometry{
      first("Absolute upper-left X:") - extents[0], first("Absolute upper-left Y:") - extents[2],
      first("Width:") + extents[0] + extents[1], first("Height:") + extents[2] + extents[3]};
}

std::vector<UINT> Recorder::Messages() const {
  std::vector<UINT> messages;
  for (const MSG& m : received) messages.push_back(m.message);
  return messages;
}

size_t Recorder::Count(UINT message) const {
  return (size_t)std::count_if(received.begin(), received.end(),
                               [&](const MSG& m) { return m.message == message; });
}

Recorder& TheRecorder() {
  static Recorder recorder;
  return recorder;
}

LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  Recorder& recorder = TheRecorder();
  recorder.received.push_back(MSG{window, message, wparam, lparam, 0, POINT{0, 0}});
  if (recorder.answer) {
    if (auto result = recorder.answer(window, message, wparam, lparam)) return *result;
  }
  return DefWindowProcA(window, message, wparam, lparam);
}

WNDCLASSEXA RecordingClass(const char* name) {
  WNDCLASSEXA c{};
  c.cbSize = sizeof(WNDCLASSEXA);
  c.lpfnWndProc = RecordingProc;
  c.hInstance = GetModuleHandleA(nullptr);
  c.lpszClassName = name;
  return c;
}

bool PumpUntil(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ResetWindowing() {
  TheRecorder().answer = nullptr;
  while (HWND window = FindWindowA(nullptr, nullptr)) DestroyWindow(window);
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
  }
  TheRecorder().received.clear();
}
