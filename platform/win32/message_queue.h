// The thread's message queue. It only stores: posted messages, input taken from SDL and the quit
// request; the pump (pump.cpp) decides what goes in and in which order it comes out.
#pragma once

#include <windows.h>

enum class Lane { Posted, Input };

// Milliseconds of the steady clock, the time stamp of a queued message.
DWORD MessageTime();

void Enqueue(Lane lane, const MSG& message);
// Takes the first waiting message of the lane for the window (null: any) within the range
// (0, 0: any), leaving it queued unless PM_REMOVE is in remove.
bool TakeMessage(Lane lane, HWND window, UINT first, UINT last, UINT remove, MSG* out);
// Drops every waiting message addressed to a window for which gone answers true.
void DiscardMessages(BOOL (*gone)(HWND window));

void RequestQuit(int exitCode);
// The quit request as WM_QUIT, once asked for and while the range lets it through.
bool TakeQuit(UINT first, UINT last, UINT remove, MSG* out);

// Whether the message passes a PeekMessage range filter.
bool InRange(UINT message, UINT first, UINT last);
