#include "x11.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <set>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <X11/Xlib.h>

namespace {

struct Watch {
  std::set<unsigned long> windows;   // X ids of the watched windows
  std::set<unsigned long> gone;      // those destroyed by another client
  XErrorHandler fallback = nullptr;  // Xlib's own handler: prints the error and exits
  int glxErrorBase = -1;             // the GLX extension's first error code; -1 without GLX
};

// The GLX errors, as offsets from the extension's first error code, that a request on a
// destroyed window raises: GLXBadDrawable, GLXBadCurrentWindow, GLXBadCurrentDrawable and
// GLXBadWindow (a frame swapped into it).
constexpr int kGlxDrawableErrors[] = {2, 5, 11, 12};

Watch& TheWatch() {
  static Watch watch;
  return watch;
}

bool X11Of(SDL_Window* window, SDL_SysWMinfo& info) {
  SDL_VERSION(&info.version);
  return window != nullptr && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11;
}

// Whether the error is one a window destroyed by another client causes: a request on it fails
// with BadWindow or BadDrawable, and so do SDL's requests on the windows it then fails to learn
// from it (its parent, read from a query that failed).
bool IsDrawableError(int code) {
  if (code == BadWindow || code == BadDrawable) return true;
  const int base = TheWatch().glxErrorBase;
  for (int offset : kGlxDrawableErrors) {
    if (base >= 0 && code == base + offset) return true;
  }
  return false;
}

bool CausedByAGoneWindow(const XErrorEvent& error) {
  const Watch& watch = TheWatch();
  if (!IsDrawableError(error.error_code)) return false;
  return watch.windows.count(error.resourceid) != 0 || !watch.gone.empty();
}

// Any other error ends the process as Xlib's own handler does (SDL's handler only restores
// display modes, which are never changed here, and would call back into this one).
int OnXError(Display* display, XErrorEvent* error) {
  Watch& watch = TheWatch();
  if (CausedByAGoneWindow(*error)) {
    if (watch.windows.count(error->resourceid) != 0) watch.gone.insert(error->resourceid);
    return 0;
  }
  return watch.fallback != nullptr ? watch.fallback(display, error) : 0;
}

void InstallErrorHandler() {
  Watch& watch = TheWatch();
  if (watch.fallback == nullptr) {
    // Installing no handler installs Xlib's default, whose address the next call hands back.
    XErrorHandler previous = XSetErrorHandler(nullptr);
    watch.fallback = XSetErrorHandler(previous);
  }
  // SDL installs a handler of its own each time its video starts, so this is done per window.
  XSetErrorHandler(OnXError);
}

}  // namespace

void WatchX11Window(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Of(window, info)) return;
  Watch& watch = TheWatch();
  watch.windows.insert(info.info.x11.window);
  // Asked per window: the window system (and so the extension's numbering) may have changed
  // since the last one.
  int opcode = 0, event = 0, error = 0;
  const bool glx = XQueryExtension(info.info.x11.display, "GLX", &opcode, &event, &error);
  watch.glxErrorBase = glx ? error : -1;
  InstallErrorHandler();
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

void NoteX11Event(const SDL_Event& event) {
  if (event.type != SDL_SYSWMEVENT || event.syswm.msg == nullptr ||
      event.syswm.msg->subsystem != SDL_SYSWM_X11) {
    return;
  }
  const XEvent& x = event.syswm.msg->msg.x11.event;
  Watch& watch = TheWatch();
  if (x.type == DestroyNotify && watch.windows.count(x.xdestroywindow.window) != 0) {
    watch.gone.insert(x.xdestroywindow.window);
  }
}

bool X11WindowGone(SDL_Window* window) {
  SDL_SysWMinfo info;
  return !TheWatch().gone.empty() && X11Of(window, info) &&
         TheWatch().gone.count(info.info.x11.window) != 0;
}

void DestroySDLWindow(SDL_Window* window) {
  SDL_SysWMinfo info;
  if (!X11Of(window, info)) {
    SDL_DestroyWindow(window);
    return;
  }
  // The id stays watched: a request on it still in flight fails later.
  SDL_DestroyWindow(window);
  XSync(info.info.x11.display, False);
}
