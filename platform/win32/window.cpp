#include "window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "quenvail/win32_sdl.h"
#include "window_class.h"
#include "x11.h"

namespace {

struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
  bool operator==(const Borders&) const = default;
};

struct Window {
  HWND handle;
  SDL_Window* sdl;
  WNDPROC procedure;  // copied from the class, as the real system does
  std::string className;
  DWORD style;
  DWORD exStyle;
  RECT outer;                          // the frame asked for, in screen coordinates
  std::optional<Borders> fittedFrame;  // set once the window was first shown
  bool destroying = false;
};

// Handles are never reused, so a stale handle stays invalid for the life of the process.
std::map<HWND, std::unique_ptr<Window>>& Windows() {
  static std::map<HWND, std::unique_ptr<Window>> windows;
  return windows;
}

HWND NewHandle() {
  static UINT_PTR next = 0x10000;
  next += 2;
  return reinterpret_cast<HWND>(next);
}

Window* Find(HWND handle) {
  auto found = Windows().find(handle);
  return found == Windows().end() ? nullptr : found->second.get();
}

// The frame the window system draws around the client area. False where it reports none
// (offscreen); an X server without a window manager reports an empty frame.
bool FrameOf(const Window& window, Borders* frame) {
  *frame = {};
  return SDL_GetWindowBordersSize(window.sdl, &frame->top, &frame->left, &frame->bottom,
                                  &frame->right) == 0;
}

Borders FrameOf(const Window& window) {
  Borders frame;
  FrameOf(window, &frame);
  return frame;
}

// The requested size and position are those of the outer frame, which the window system knows
// only once the window is on screen and a window manager has framed it: the client area is the
// outer size less the frame, placed so that the frame starts at the requested corner.
void FitClientToFrame(Window& window, const Borders& frame) {
  const int width = window.outer.right - window.outer.left - frame.left - frame.right;
  const int height = window.outer.bottom - window.outer.top - frame.top - frame.bottom;
  SDL_SetWindowSize(window.sdl, std::max(width, 1), std::max(height, 1));
  SDL_SetWindowPosition(window.sdl, window.outer.left + frame.left, window.outer.top + frame.top);
  window.fittedFrame = frame;
}

// A window manager frames a window a moment after it is mapped. Where frames are reported at all,
// wait briefly for this one; a bare X server never frames it, so the wait stays short.
Borders AwaitFrame(const Window& window) {
  constexpr Uint32 kFrameWaitMs = 100;
  Borders frame;
  if (!FrameOf(window, &frame)) return {};
  const Uint32 start = SDL_GetTicks();
  while (frame == Borders{} && SDL_GetTicks() - start < kFrameWaitMs) {
    SDL_Delay(1);
    SDL_PumpEvents();
    FrameOf(window, &frame);
  }
  return frame;
}

Uint32 SDLFlagsFor(DWORD style) {
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style & WS_THICKFRAME) flags |= SDL_WINDOW_RESIZABLE;
  if ((style & WS_CAPTION) == 0 && (style & WS_THICKFRAME) == 0) flags |= SDL_WINDOW_BORDERLESS;
  return flags;
}

// The pixel format of the window's drawable is fixed when the window is made (an X visual, an
// EGL config), so it is chosen here; see QvGetSDLWindow for what it is.
void RequestPixelFormat() {
  SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
  SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
}

int CopyText(const std::string& text, LPSTR out, int capacity) {
  if (out == nullptr || capacity <= 0) return 0;
  const int length = std::min<int>((int)text.size(), capacity - 1);
  std::memcpy(out, text.data(), (size_t)length);
  out[length] = '\0';
  return length;
}

bool Matches(const char* wanted, const std::string& actual) {
  return wanted == nullptr || SDL_strcasecmp(wanted, actual.c_str()) == 0;
}

}  // namespace

void FollowFrameChanges() {
  constexpr Uint32 kPlacedByUser =
      SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MINIMIZED | SDL_WINDOW_FULLSCREEN;
  for (auto& [handle, window] : Windows()) {
    if (!window->fittedFrame || (SDL_GetWindowFlags(window->sdl) & kPlacedByUser)) continue;
    const Borders frame = FrameOf(*window);
    if (frame != *window->fittedFrame) FitClientToFrame(*window, frame);
  }
}

void DestroyWindowsGoneOutside() {
  std::vector<HWND> gone;
  for (auto& [handle, window] : Windows()) {
    if (!window->destroying && X11WindowGone(window->sdl)) gone.push_back(handle);
  }
  for (HWND handle : gone) DestroyWindow(handle);
}

HWND FindWindowBySDLId(unsigned sdlWindowId) {
  for (auto& [handle, window] : Windows()) {
    if (SDL_GetWindowID(window->sdl) == sdlWindowId) return handle;
  }
  return nullptr;
}

SDL_Window* QvGetSDLWindow(HWND handle) {
  Window* window = Find(handle);
  return window == nullptr ? nullptr : window->sdl;
}

HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x,
                            int y, int width, int height, HWND parent, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  const WindowClass* windowClass = FindWindowClass(className);
  if (windowClass == nullptr) return nullptr;
  if (x == CW_USEDEFAULT) x = y = 0;
  if (width == CW_USEDEFAULT) width = 640, height = 480;
  if (width <= 0 || height <= 0) return nullptr;
  if (!QvAcquireVideo()) return nullptr;

  RequestPixelFormat();
  const char* caption = windowName != nullptr ? windowName : "";
  SDL_Window* sdl = SDL_CreateWindow(caption, x, y, width, height, SDLFlagsFor(style));
  if (sdl == nullptr) {
    QvReleaseVideo();
    return nullptr;
  }
  WatchX11Window(sdl);
  const HWND handle = NewHandle();
  auto window = std::make_unique<Window>(
      Window{handle, sdl, windowClass->record.lpfnWndProc, windowClass->name, style & ~WS_VISIBLE,
             exStyle, RECT{x, y, x + width, y + height}, std::nullopt, false});
  Windows().emplace(handle, std::move(window));

  CREATESTRUCTA create{param,
                       instance,
                       menu,
                       parent,
                       height,
                       width,
                       y,
                       x,
                       (LONG)style,
                       caption,
                       windowClass->name.c_str(),
                       exStyle};
  if (SendMessageA(handle, WM_NCCREATE, 0, (LPARAM)&create) == FALSE ||
      SendMessageA(handle, WM_CREATE, 0, (LPARAM)&create) == -1) {
    DestroyWindow(handle);
    return nullptr;
  }
  if (style & WS_VISIBLE) ShowWindow(handle, SW_SHOW);
  return handle;
}

BOOL WINAPI DestroyWindow(HWND handle) {
  Window* window = Find(handle);
  if (window == nullptr) return FALSE;
  if (window->destroying) return TRUE;  // destroyed again from its own WM_DESTROY
  window->destroying = true;
  SendMessageA(handle, WM_DESTROY, 0, 0);
  SendMessageA(handle, WM_NCDESTROY, 0, 0);
  DestroySDLWindow(window->sdl);
  Windows().erase(handle);
  QvReleaseVideo();
  return TRUE;
}

BOOL WINAPI IsWindow(HWND handle) { return Find(handle) != nullptr; }

BOOL WINAPI ShowWindow(HWND handle, int command) {
  Window* window = Find(handle);
  if (window == nullptr) return FALSE;
  const BOOL wasVisible = (window->style & WS_VISIBLE) != 0;
  if (command == SW_HIDE) {
    SDL_HideWindow(window->sdl);
    window->style &= ~WS_VISIBLE;
    return wasVisible;
  }
  SDL_ShowWindow(window->sdl);
  window->style |= WS_VISIBLE;
  if (!window->fittedFrame) FitClientToFrame(*window, AwaitFrame(*window));
  switch (command) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE: SDL_MinimizeWindow(window->sdl); break;
    case SW_SHOWMAXIMIZED: SDL_MaximizeWindow(window->sdl); break;
    case SW_RESTORE: SDL_RestoreWindow(window->sdl); break;
    default: break;
  }
  return wasVisible;
}

BOOL WINAPI UpdateWindow(HWND handle) {
  if (Find(handle) == nullptr) return FALSE;
  SendMessageA(handle, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI GetClientRect(HWND handle, RECT* rect) {
  Window* window = Find(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  int width = 0, height = 0;
  SDL_GetWindowSize(window->sdl, &width, &height);
  *rect = RECT{0, 0, width, height};
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND handle, RECT* rect) {
  Window* window = Find(handle);
  if (window == nullptr || rect == nullptr) return FALSE;
  int x = 0, y = 0, width = 0, height = 0;
  SDL_GetWindowPosition(window->sdl, &x, &y);
  SDL_GetWindowSize(window->sdl, &width, &height);
  const Borders b = FrameOf(*window);
  *rect = RECT{x - b.left, y - b.top, x + width + b.right, y + height + b.bottom};
  return TRUE;
}

LONG WINAPI GetWindowLongA(HWND handle, int index) {
  Window* window = Find(handle);
  if (window == nullptr) return 0;
  switch (index) {
    case GWL_STYLE: return (LONG)window->style;
    case GWL_EXSTYLE: return (LONG)window->exStyle;
    default: return 0;
  }
}

int WINAPI GetWindowTextA(HWND handle, LPSTR text, int capacity) {
  Window* window = Find(handle);
  if (window == nullptr) return CopyText("", text, capacity);
  return CopyText(SDL_GetWindowTitle(window->sdl), text, capacity);
}

int WINAPI GetClassNameA(HWND handle, LPSTR name, int capacity) {
  Window* window = Find(handle);
  if (window == nullptr) return 0;
  return CopyText(window->className, name, capacity);
}

HWND WINAPI FindWindowA(LPCSTR className, LPCSTR windowName) {
  for (auto& [handle, window] : Windows()) {
    if (window->destroying) continue;
    if (Matches(className, window->className) &&
        Matches(windowName, SDL_GetWindowTitle(window->sdl))) {
      return handle;
    }
  }
  return nullptr;
}

LRESULT WINAPI SendMessageA(HWND handle, UINT message, WPARAM wparam, LPARAM lparam) {
  Window* window = Find(handle);
  if (window == nullptr) return 0;
  return window->procedure(handle, message, wparam, lparam);
}

LRESULT WINAPI DefWindowProcA(HWND handle, UINT message, WPARAM, LPARAM) {
  switch (message) {
    case WM_NCCREATE: return TRUE;  // let creation go on
    case WM_CLOSE: DestroyWindow(handle); return 0;
    default: return 0;
  }
}

// The frame is the window system's and is not known before a window is shown (see windows.h),
// so the window rectangle is the client rectangle, as CreateWindowEx reads its size.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD, BOOL, DWORD) { return rect != nullptr; }

BOOL WINAPI AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) {
  return AdjustWindowRectEx(rect, style, menu, 0);
}
