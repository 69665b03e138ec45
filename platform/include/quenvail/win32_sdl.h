// Bridges from the Win32 stand-in to the SDL objects behind it, for the other platform layers.
#pragma once

#include <windows.h>

struct SDL_Window;

// The SDL window behind a window handle: able to carry an OpenGL context, which its user creates.
// Its drawable is double-buffered 8-bit RGB with no alpha, depth or stencil (depth belongs in
// the user's own framebuffers); a context made for it asks for the same. Null for a null handle
// or one whose window was destroyed: the window may go before the context does (DestroyWindow
// from outside), so look it up afresh rather than keep the pointer.
SDL_Window* QvGetSDLWindow(HWND window);

// SDL video, the window layer's to start and stop: held by every window and by the Direct3D
// object, it stops with the last hold, so the next start reads the environment (display, driver)
// afresh. False, with SDL video left as it was, when no window system can be reached; a missing
// display is reported in one line on standard error.
bool QvAcquireVideo();
void QvReleaseVideo();

// The idle hook: every PeekMessage calls it before it looks at the queue, found message or
// not. Its one owner is the Direct3D 9 runtime, which shows a presented frame there once the
// driver has drawn it, so the frame reaches the screen even when the program makes no device
// call after it. Null (the start) calls nothing; setting a hook replaces the one before.
using QvIdleHook = void (*)();
void QvSetIdleHook(QvIdleHook hook);
