#include "quenvail/win32_sdl.h"

#include <SDL.h>

#include <cstdio>

namespace {

bool NameIs(const char* name, const char* wanted) {
  return name != nullptr && SDL_strcasecmp(name, wanted) == 0;
}

// Drivers whose windows nobody can see. SDL falls back to them when no display is found; here
// they are used only when asked for by name (SDL_VIDEODRIVER=offscreen runs headless).
bool IsInvisible(const char* driver) {
  return NameIs(driver, "offscreen") || NameIs(driver, "dummy") || NameIs(driver, "evdev");
}

// Wayland cannot be reached without a runtime folder, and its client library complains on
// standard error when it tries.
bool IsUnreachable(const char* driver) {
  return NameIs(driver, "wayland") && SDL_getenv("XDG_RUNTIME_DIR") == nullptr;
}

const char* RequestedDriver() {
  const char* driver = SDL_getenv("SDL_VIDEODRIVER");
  return driver != nullptr && driver[0] != '\0' ? driver : SDL_GetHint(SDL_HINT_VIDEODRIVER);
}

// SDL's own order of drivers, without those that show nothing or cannot be reached.
bool StartFirstVisibleDriver() {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (IsInvisible(driver) || IsUnreachable(driver)) continue;
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) return true;
  }
  return false;
}

void ReportNoDisplay() {
  std::fprintf(stderr,
               "quenvail: no display found, cannot open a window "
               "(set DISPLAY, or SDL_VIDEODRIVER=offscreen to run headless)\n");
}

}  // namespace

bool QvAcquireVideo() {
  // Ctrl-C must end the process as usual rather than become an SDL quit event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const char* requested = RequestedDriver();
  if (requested != nullptr) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    std::fprintf(stderr, "quenvail: cannot open a window: %s\n", SDL_GetError());
    return false;
  }
  if (StartFirstVisibleDriver()) return true;
  ReportNoDisplay();
  return false;
}

void QvReleaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
