// The message pump: PeekMessage and the calls around it. It gathers SDL's events into the queue
// as input, follows the windows' frames, destroys the windows another client destroyed and runs
// the idle hook; the queue (message_queue.h) only stores and the registry (window.h) only knows
// windows, so calls go from here to them and never back.
#include <SDL.h>

#include "input.h"
#include "message_queue.h"
#include "quenvail/win32_sdl.h"
#include "window.h"
#include "x11.h"

namespace {

QvIdleHook g_idleHook = nullptr;

// Moves what SDL has gathered into the input queue; never waits.
void GatherInput() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  MSG message;
  while (SDL_PollEvent(&event)) {
    NoteX11Event(event);
    const unsigned id = SDLWindowIdOf(event);
    if (id == 0) continue;  // no message stands for it
    const HWND window = FindWindowBySDLId(id);
    if (window != nullptr && MessageFromSDLEvent(event, window, &message)) {
      Enqueue(Lane::Input, message);
    }
  }
  DestroyWindowsGoneOutside();
  FollowFrameChanges();
}

BOOL IsGone(HWND window) { return !IsWindow(window); }

}  // namespace

void QvSetIdleHook(QvIdleHook hook) { g_idleHook = hook; }

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window != nullptr && !IsWindow(window)) return FALSE;
  Enqueue(Lane::Posted, MSG{window, message, wparam, lparam, MessageTime(), POINT{0, 0}});
  return TRUE;
}

VOID WINAPI PostQuitMessage(int exitCode) { RequestQuit(exitCode); }

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return FALSE;
  if (g_idleHook != nullptr) g_idleHook();
  // Handles are never reused, so what waits for a destroyed window can never be taken.
  DiscardMessages(IsGone);
  if (TakeMessage(Lane::Posted, window, first, last, remove, message)) return TRUE;
  GatherInput();
  DiscardMessages(IsGone);
  if (TakeMessage(Lane::Input, window, first, last, remove, message)) return TRUE;
  // The quit request belongs to the thread, not to a window.
  return window == nullptr && TakeQuit(first, last, remove, message);
}

BOOL WINAPI TranslateMessage(const MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return FALSE;
  const char character = CharacterOfKey(message->wParam);
  if (character == 0) return FALSE;
  Enqueue(Lane::Posted, MSG{message->hwnd, WM_CHAR, (WPARAM)(unsigned char)character,
                            message->lParam, MessageTime(), message->pt});
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

// Waits in steps short enough for the idle hook to show a presented frame on time.
BOOL WINAPI GetMessageA(LPMSG message, HWND window, UINT first, UINT last) {
  constexpr int kWaitStepMs = 10;
  if (message == nullptr || (window != nullptr && IsGone(window))) return -1;
  for (;;) {
    if (PeekMessageA(message, window, first, last, PM_REMOVE)) break;
    // WM_QUIT ends the loop whatever the range asked for.
    if (window == nullptr && TakeQuit(0, 0, PM_REMOVE, message)) break;
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0) {
      SDL_WaitEventTimeout(nullptr, kWaitStepMs);
    } else {
      SDL_Delay(kWaitStepMs);
    }
  }
  return message->message == WM_QUIT ? 0 : TRUE;
}
