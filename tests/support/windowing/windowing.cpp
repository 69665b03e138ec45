#include "windowing.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <thread>
#include <utility>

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

// An X client run on the display, or with no display the server itself.
qvtest::ProcessCall OnDisplay(const std::string& display, std::vector<std::string> arguments) {
  qvtest::ProcessCall call{.arguments = std::move(arguments)};
  if (!display.empty()) call.environment = {"DISPLAY=" + display};
  return call;
}

}  // namespace

XServer::XServer() {
  int fds[2];
  if (pipe(fds) != 0) return;
  fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  // The write end stays open across exec: Xvfb writes its display number there.
  server_ = qvtest::ChildProcess(
      "Xvfb", OnDisplay("", {"-displayfd", std::to_string(fds[1]), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp", "-noreset"}));
  close(fds[1]);
  // Xvfb writes its display number once it accepts clients.
  std::string number;
  pollfd wait{fds[0], POLLIN, 0};
  char c;
  while (poll(&wait, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
  close(fds[0]);
  if (!number.empty()) display_ = ":" + number;
}

bool XServer::StartWindowManager() {
  if (!running()) return false;
  windowManager_ = qvtest::ChildProcess("openbox", OnDisplay(display_, {"--sm-disable"}));
  // A window manager announces itself on the root window once it manages windows.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (std::chrono::steady_clock::now() < deadline) {
    const qvtest::ProcessCall check =
        OnDisplay(display_, {"-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"});
    if (qvtest::RunProcess("sh", check, std::chrono::seconds(5)).status == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

namespace {

// Standard output of an X client run on the given display; none when it fails.
std::optional<std::string> OutputOf(const std::string& display, const std::string& program,
                                    std::vector<std::string> arguments) {
  const qvtest::ProcessRun run = qvtest::RunProcess(
      program, OnDisplay(display, std::move(arguments)), std::chrono::seconds(10));
  if (run.status != 0) return std::nullopt;
  return run.out;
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
  const auto info = OutputOf(display, "xwininfo", {"-name", title});
  const auto frame = OutputOf(display, "xprop", {"-name", title, "_NET_FRAME_EXTENTS"});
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
