// The windows of the process, each backed by one SDL window.
#pragma once

#include <windows.h>

struct SDL_Window;

// The window behind an SDL window id (of an SDL event); null once the window is destroyed.
HWND FindWindowBySDLId(unsigned sdlWindowId);

// Destroys, as DestroyWindow does, each window whose X window another client destroyed.
void DestroyWindowsGoneOutside();

// Keeps each shown window's outer size as asked when its window manager's frame changes (the
// frame often arrives only after the window is first shown).
void FollowFrameChanges();
