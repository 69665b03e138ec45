// qv-window-pixel CAPTION: reads "X Y" lines on standard input and answers each with the colour
// of that pixel of the X window captioned CAPTION, as "RRGGBB", or "none" while there is no such
// window (or the pixel is outside it). For the live-edit torture, which asks the running demo's
// window after each save what it shows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstring>

namespace {

// The first window below `window`, depth first, with the caption.
Window Find(Display* display, Window window, const char* caption) {
  char* name = nullptr;
  if (XFetchName(display, window, &name) && name) {
    const bool found = std::strcmp(name, caption) == 0;
    XFree(name);
    if (found) return window;
  }
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, window, &root, &parent, &children, &count)) return 0;
  Window found = 0;
  for (unsigned i = 0; i < count && !found; ++i) found = Find(display, children[i], caption);
  if (children) XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }  // the window may go at any moment

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr,
                 "usage: qv-window-pixel CAPTION  (then \"X Y\" lines on standard input)\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "qv-window-pixel: cannot open the display\n");
    return 1;
  }
  XSetErrorHandler(IgnoreErrors);
  Window window = 0;
  for (int x, y; std::scanf("%d %d", &x, &y) == 2;) {
    if (!window) window = Find(display, DefaultRootWindow(display), argv[1]);
    XImage* image = window ? XGetImage(display, window, x, y, 1, 1, AllPlanes, ZPixmap) : nullptr;
    if (image) {
      std::printf("%06lx\n", XGetPixel(image, 0, 0) & 0xFFFFFFul);
      XDestroyImage(image);
    } else {
      window = 0;
      std::printf("none\n");
    }
    std::fflush(stdout);
  }
  XCloseDisplay(display);
  return 0;
}
