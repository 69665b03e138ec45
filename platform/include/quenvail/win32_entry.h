// What a process entry does on this platform before a Win32 program runs: main calls WinMain.
#pragma once

#include <windows.h>

// Calls WinMain with the executable's instance, no previous instance, the arguments after the
// program name joined by single spaces, and SW_SHOWDEFAULT; returns WinMain's result, of which
// a Linux shell sees the low byte as the exit status (5 for E_FAIL).
int QvRunWinMain(int argc, char** argv);
