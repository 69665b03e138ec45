#include "quenvail/win32_sdl.h"

#include <SDL.h>

#include <string>

#include "quenvail/platform_messages.h"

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

// The driver asked for by name; an empty SDL_VIDEODRIVER asks for none.
const char* RequestedDriver() {
  const char* named[] = {SDL_getenv("SDL_VIDEODRIVER"), SDL_GetHint(SDL_HINT_VIDEODRIVER)};
  for (const char* driver : named)
    if (driver != nullptr && driver[0] != '\0') return driver;
  return nullptr;
}

// SDL's own order of drivers, without those that show nothing or cannot be reached.
bool StartFirstVisibleDriver() {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* driver = SDL_GetVideoDriver(i);
    if (IsInvisible(driver) || IsUnreachable(driver)) continue;
    // Over an empty SDL_VIDEODRIVER too, which would otherwise let SDL try every driver.
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, driver, SDL_HINT_OVERRIDE);
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (started) return true;
  }
  return false;
}

const char* SetVariable(const char* name) {
  const char* value = SDL_getenv(name);
  return value != nullptr && value[0] != '\0' ? value : nullptr;
}

// Names the display asked for when there is one, since that is what the user has to put right.
void ReportNoDisplay() {
  const char* x11 = SetVariable("DISPLAY");
  const char* wayland = SetVariable("WAYLAND_DISPLAY");
  if (x11 == nullptr && wayland == nullptr) {
    quenvail::PrintMessage(
        "quenvail: no display found, cannot open a window "
        "(set DISPLAY, or SDL_VIDEODRIVER=offscreen to run headless)");
    return;
  }
  std::string names;
  if (x11 != nullptr) names = std::string("the X display '") + x11 + "' (DISPLAY)";
  if (wayland != nullptr)
    names += (names.empty() ? "" : " nor ") + std::string("the Wayland display '") + wayland +
             "' (WAYLAND_DISPLAY)";
  quenvail::PrintMessageF(
      "quenvail: cannot open a window: %s cannot be reached (is it running? "
      "SDL_VIDEODRIVER=offscreen runs headless)",
      names.c_str());
}

}  // namespace

bool QvAcquireVideo() {
  // Ctrl-C must end the process as usual rather than become an SDL quit event nobody reads.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
  const char* requested = RequestedDriver();
  if (requested != nullptr) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    quenvail::PrintMessageF("quenvail: cannot open a window: %s", SDL_GetError());
    return false;
  }
  if (StartFirstVisibleDriver()) return true;
  ReportNoDisplay();
  return false;
}

void QvReleaseVideo() { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
