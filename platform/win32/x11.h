// What the X server tells of the process's windows beyond SDL's own events: that another X
// client destroyed one (a window manager's kill, xdotool windowclose). Nothing happens under
// other video drivers.
#pragma once

struct SDL_Window;
union SDL_Event;

// Starts watching a window SDL runs on X11. Requests on it that fail because another client
// destroyed it (a frame put into it, SDL's own clean-up) then mark it gone instead of ending
// the process as X errors otherwise do.
void WatchX11Window(SDL_Window* window);
// Notes an SDL_SYSWMEVENT: the DestroyNotify of a watched window marks it gone.
void NoteX11Event(const SDL_Event& event);
// Whether the window's X window was destroyed by another client.
bool X11WindowGone(SDL_Window* window);
// SDL_DestroyWindow, then a round trip to the X server, so the errors of destroying a window
// that is already gone arrive while they are still expected.
void DestroySDLWindow(SDL_Window* window);
