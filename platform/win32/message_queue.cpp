#include "message_queue.h"

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <vector>

#include "input.h"
#include "quenvail/win32_sdl.h"
#include "window.h"

namespace {

// One thread's queue, in the order the real system hands messages out: posted messages first,
// then input, then the quit request once nothing else waits.
struct Queue {
  std::deque<MSG> posted;
  std::deque<MSG> input;
  bool quitRequested = false;
  int quitCode = 0;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

struct PumpTask {
  QvPumpTask run;
  void* user;
  bool operator==(const PumpTask&) const = default;
};

// Never destroyed: a device released while the process exits may still remove its task.
std::vector<PumpTask>& PumpTasks() {
  static auto* tasks = new std::vector<PumpTask>;
  return *tasks;
}

DWORD Now() {
  using namespace std::chrono;
  return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Takes the first waiting message that passes the filter, leaving it queued unless asked.
bool Take(std::deque<MSG>& messages, HWND window, UINT first, UINT last, UINT remove, MSG* out) {
  auto found = std::find_if(messages.begin(), messages.end(), [&](const MSG& m) {
    return (window == nullptr || m.hwnd == window) && InRange(m.message, first, last);
  });
  if (found == messages.end()) return false;
  *out = *found;
  if (remove & PM_REMOVE) messages.erase(found);
  return true;
}

// Moves what SDL has gathered into the input queue; never waits.
void GatherInput(std::deque<MSG>& input) {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
  SDL_Event event;
  MSG message;
  while (SDL_PollEvent(&event)) {
    if (MessageFromSDLEvent(event, &message)) input.push_back(message);
  }
  FollowFrameChanges();
}

void Discard(std::deque<MSG>& messages, HWND window) {
  std::erase_if(messages, [&](const MSG& m) { return m.hwnd == window; });
}

}  // namespace

void QvAddPumpTask(QvPumpTask task, void* user) { PumpTasks().push_back({task, user}); }

void QvRemovePumpTask(QvPumpTask task, void* user) {
  std::erase(PumpTasks(), PumpTask{task, user});
}

void DiscardMessagesFor(HWND window) {
  Discard(TheQueue().posted, window);
  Discard(TheQueue().input, window);
}

BOOL WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (window != nullptr && !IsWindow(window)) return FALSE;
  TheQueue().posted.push_back(MSG{window, message, wparam, lparam, Now(), POINT{0, 0}});
  return TRUE;
}

VOID WINAPI PostQuitMessage(int exitCode) {
  TheQueue().quitRequested = true;
  TheQueue().quitCode = exitCode;
}

BOOL WINAPI PeekMessageA(LPMSG message, HWND window, UINT first, UINT last, UINT remove) {
  if (message == nullptr) return FALSE;
  for (const PumpTask& task : PumpTasks()) task.run(task.user);
  Queue& queue = TheQueue();
  if (Take(queue.posted, window, first, last, remove, message)) return TRUE;
  GatherInput(queue.input);
  if (Take(queue.input, window, first, last, remove, message)) return TRUE;
  // The quit request belongs to the thread, not to a window.
  if (queue.quitRequested && window == nullptr && InRange(WM_QUIT, first, last)) {
    *message = MSG{nullptr, WM_QUIT, (WPARAM)queue.quitCode, 0, Now(), POINT{0, 0}};
    if (remove & PM_REMOVE) queue.quitRequested = false;
    return TRUE;
  }
  return FALSE;
}

BOOL WINAPI TranslateMessage(const MSG* message) {
  if (message == nullptr || message->message != WM_KEYDOWN) return FALSE;
  const char character = CharacterOfKey(message->wParam);
  if (character == 0) return FALSE;
  TheQueue().posted.push_back(MSG{message->hwnd, WM_CHAR, (WPARAM)(unsigned char)character,
                                  message->lParam, Now(), message->pt});
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* message) {
  if (message == nullptr || message->hwnd == nullptr) return 0;
  return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}
