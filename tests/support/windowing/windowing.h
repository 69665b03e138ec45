// Helpers for the window tests: environment changes, a private X server, and a window class
// that records what its procedure receives.
#pragma once

#include <windows.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

// Sets (or, with no value, removes) an environment variable until the end of the scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, std::optional<std::string> value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

// An Xvfb server on a display it picks itself, for cases that need a real window system.
class XServer {
 public:
  XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;
  bool running() const { return !display_.empty(); }
  const std::string& display() const { return display_; }
  // Starts a window manager (openbox) that frames windows as a desktop does; true once it runs.
  bool StartWindowManager();

 private:
  qvtest::ChildProcess server_;
  qvtest::ChildProcess windowManager_;  // ends before the server, as declared after it
  std::string display_;
};

// The window with its frame as the X server sees it, read by separate X clients (xwininfo, xprop).
struct XWindowGeometry {
  int x = -1, y = -1, width = -1, height = -1;
};
std::optional<XWindowGeometry> QueryXWindow(const std::string& display, const std::string& title);

// A window class whose procedure records every message and can be told how to answer.
struct Recorder {
  std::vector<MSG> received;
  std::function<std::optional<LRESULT>(HWND, UINT, WPARAM, LPARAM)> answer;
  std::vector<UINT> Messages() const;
  size_t Count(UINT message) const;
};
Recorder& TheRecorder();
LRESULT CALLBACK RecordingProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
WNDCLASSEXA RecordingClass(const char* name);

// Runs a message loop (PeekMessage and DispatchMessage, nothing else) until the condition holds
// or two seconds have passed; false on timeout.
bool PumpUntil(const std::function<bool()>& done);

// Destroys every window, empties the queue and forgets the recorded messages.
void ResetWindowing();
