#include "input.h"

#include <SDL.h>

namespace {

// Virtual-key code of an SDL key; 0 for keys without one here.
WPARAM VirtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
  switch (key) {
    case SDLK_BACKSPACE: return VK_BACK;
    case SDLK_TAB: return VK_TAB;
    case SDLK_RETURN: return VK_RETURN;
    case SDLK_ESCAPE: return VK_ESCAPE;
    case SDLK_SPACE: return VK_SPACE;
    case SDLK_PAUSE: return VK_PAUSE;
    case SDLK_CAPSLOCK: return VK_CAPITAL;
    case SDLK_PAGEUP: return VK_PRIOR;
    case SDLK_PAGEDOWN: return VK_NEXT;
    case SDLK_END: return VK_END;
    case SDLK_HOME: return VK_HOME;
    case SDLK_LEFT: return VK_LEFT;
    case SDLK_UP: return VK_UP;
    case SDLK_RIGHT: return VK_RIGHT;
    case SDLK_DOWN: return VK_DOWN;
    case SDLK_INSERT: return VK_INSERT;
    case SDLK_DELETE: return VK_DELETE;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT: return VK_SHIFT;
    case SDLK_LCTRL:
    case SDLK_RCTRL: return VK_CONTROL;
    case SDLK_LALT:
    case SDLK_RALT: return VK_MENU;
    default: return 0;
  }
}

// lParam of a key message: repeat count 1, bit 30 the key's previous state, bit 31 the
// transition (set on release).
LPARAM KeyFlags(const SDL_KeyboardEvent& key) {
  DWORD flags = 1;
  if (key.repeat != 0 || key.state == SDL_RELEASED) flags |= 1u << 30;
  if (key.state == SDL_RELEASED) flags |= 1u << 31;
  return (LPARAM)flags;
}

bool FromWindowEvent(const SDL_WindowEvent& event, MSG* message) {
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE: message->message = WM_CLOSE; return true;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      const bool maximized =
          (SDL_GetWindowFlags(SDL_GetWindowFromID(event.windowID)) & SDL_WINDOW_MAXIMIZED) != 0;
      message->message = WM_SIZE;
      message->wParam = maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
      message->lParam = MAKELPARAM(event.data1, event.data2);
      return true;
    }
    case SDL_WINDOWEVENT_MINIMIZED:
      message->message = WM_SIZE;
      message->wParam = SIZE_MINIMIZED;
      return true;
    default: return false;
  }
}

bool FromKeyEvent(const SDL_KeyboardEvent& key, MSG* message) {
  message->wParam = VirtualKeyOf(key.keysym.sym);
  if (message->wParam == 0) return false;
  message->message = key.state == SDL_PRESSED ? WM_KEYDOWN : WM_KEYUP;
  message->lParam = KeyFlags(key);
  return true;
}

}  // namespace

unsigned SDLWindowIdOf(const SDL_Event& event) {
  switch (event.type) {
    case SDL_WINDOWEVENT: return event.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.windowID;
    default: return 0;
  }
}

bool MessageFromSDLEvent(const SDL_Event& event, HWND window, MSG* message) {
  *message = MSG{};
  message->hwnd = window;
  message->time = event.common.timestamp;
  switch (event.type) {
    case SDL_WINDOWEVENT: return FromWindowEvent(event.window, message);
    case SDL_KEYDOWN:
    case SDL_KEYUP: return FromKeyEvent(event.key, message);
    default: return false;
  }
}

char CharacterOfKey(WPARAM virtualKey) {
  const SDL_Keymod mods = SDL_GetModState();
  if (virtualKey >= 'A' && virtualKey <= 'Z') {
    const bool upper = ((mods & KMOD_SHIFT) != 0) != ((mods & KMOD_CAPS) != 0);
    return (char)(upper ? virtualKey : virtualKey - 'A' + 'a');
  }
  if (virtualKey >= '0' && virtualKey <= '9') return (mods & KMOD_SHIFT) ? 0 : (char)virtualKey;
  switch (virtualKey) {
    case VK_BACK:
    case VK_TAB:
    case VK_RETURN:
    case VK_ESCAPE:
    case VK_SPACE: return (char)virtualKey;
    default: return 0;
  }
}
