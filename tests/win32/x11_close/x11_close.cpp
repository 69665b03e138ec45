// qv-x11-close [--destroy] <window title> [timeout ms]: asks the window with that title, on the X
// server of $DISPLAY, to close, as a window manager's close button does (WM_DELETE_WINDOW); with
// --destroy, destroys it outright, as a window manager's kill or `xdotool windowclose` does.
// Waits for the window to appear; exits 0 once the request is sent, 1 when no such window
// showed up in time.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

// Windows come and go while the tree is walked; a request on one already gone is not fatal.
int IgnoreXError(Display*, XErrorEvent*) { return 0; }

std::string TitleOf(Display* display, Window window) {
  const Atom names[] = {XInternAtom(display, "_NET_WM_NAME", False), XA_WM_NAME};
  for (Atom name : names) {
    Atom type;
    int format;
    unsigned long count, remaining;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, name, 0, 1024, False, AnyPropertyType, &type, &format,
                           &count, &remaining, &data) == Success &&
        data != nullptr) {
      std::string title(reinterpret_cast<char*>(data), count);
      XFree(data);
      if (format == 8) return title;
    }
  }
  return {};
}

Window FindByTitle(Display* display, Window parent, const std::string& title) {
  Window root, grandparent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root, &grandparent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && found == 0; ++i) {
    if (TitleOf(display, children[i]) == title)
      found = children[i];
    else
      found = FindByTitle(display, children[i], title);
  }
  if (children != nullptr) XFree(children);
  return found;
}

void SendDeleteRequest(Display* display, Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = (long)XInternAtom(display, "WM_DELETE_WINDOW", False);
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

void WaitUntilViewable(Display* display, Window window,
                       std::chrono::steady_clock::time_point deadline) {
  XWindowAttributes attributes{};
  while (
      std::chrono::steady_clock::now() < deadline &&
      (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool destroy = argc > 1 && std::strcmp(argv[1], "--destroy") == 0;
  if (destroy) {
    --argc;
    ++argv;
  }
  if (argc < 2) {
    std::fprintf(stderr, "usage: qv-x11-close [--destroy] <window title> [timeout ms]\n");
    return 2;
  }
  const std::string title = argv[1];
  const auto timeout = std::chrono::milliseconds(argc > 2 ? std::atoi(argv[2]) : 10000);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "qv-x11-close: cannot open display\n");
    return 2;
  }
  XSetErrorHandler(IgnoreXError);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int result = 1;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Window window = FindByTitle(display, DefaultRootWindow(display), title)) {
      if (destroy) {
        // While the program runs: once its window is on screen and a few frames later.
        WaitUntilViewable(display, window, deadline);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        XDestroyWindow(display, window);
        XSync(display, False);
      } else {
        SendDeleteRequest(display, window);
      }
      result = 0;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (result != 0) std::fprintf(stderr, "qv-x11-close: no window titled \"%s\"\n", title.c_str());
  XCloseDisplay(display);
  return result;
}
