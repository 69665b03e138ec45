// Translation of SDL's window and keyboard events into window messages.
#pragma once

#include <windows.h>

union SDL_Event;

// The SDL window id an event is addressed to; 0 for events no window message stands for.
unsigned SDLWindowIdOf(const SDL_Event& event);

// The message an SDL event stands for, addressed to the window the event's id belongs to;
// false for events no window message stands for.
bool MessageFromSDLEvent(const SDL_Event& event, HWND window, MSG* message);

// The character a virtual key types with the keyboard's current shift state; 0 for none.
char CharacterOfKey(WPARAM virtualKey);
