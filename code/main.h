// The process entry, the main window, its message loop and its window procedure.
#pragma once

#include <windows.h>

extern HWND my_hWnd;

// Registers the window class "windows_clss" with WndProc as its procedure; 0 when that fails.
ATOM RegisterWindowClass(HINSTANCE instance);

// Creates the program's window of that class: captioned, visible, 640x480 at (0, 0); null when
// no window can be made.
HWND CreateMainWindow(HINSTANCE instance);

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previousInstance, LPSTR commandLine,
                   int showCommand);
LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
