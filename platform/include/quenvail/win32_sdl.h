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

// Work another layer hands to the message pump: every PeekMessage runs each task before it
// looks at the queue. The device finishes showing a presented frame there once the driver has
// drawn it, so the frame reaches the screen even when the program draws nothing after it.
// A task must not add or remove tasks.
using QvPumpTask = void (*)(void* user);
void QvAddPumpTask(QvPumpTask task, void* user);
void QvRemovePumpTask(QvPumpTask task, void* user);
