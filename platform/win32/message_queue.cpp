#include "message_queue.h"

#include <algorithm>
#include <chrono>
#include <deque>

namespace {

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

std::deque<MSG>& LaneOf(Lane lane) {
  return lane == Lane::Posted ? TheQueue().posted : TheQueue().input;
}

}  // namespace

DWORD MessageTime() {
  using namespace std::chrono;
  return (DWORD)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool InRange(UINT message, UINT first, UINT last) {
  return (first == 0 && last == 0) || (message >= first && message <= last);
}

void Enqueue(Lane lane, const MSG& message) { LaneOf(lane).push_back(message); }

bool TakeMessage(Lane lane, HWND window, UINT first, UINT last, UINT remove, MSG* out) {
  std::deque<MSG>& messages = LaneOf(lane);
  auto found = std::find_if(messages.begin(), messages.end(), [&](const MSG& m) {
    return (window == nullptr || m.hwnd == window) && InRange(m.message, first, last);
  });
  if (found == messages.end()) return false;
  *out = *found;
  if (remove & PM_REMOVE) messages.erase(found);
  return true;
}

void DiscardMessages(BOOL (*gone)(HWND window)) {
  for (Lane lane : {Lane::Posted, Lane::Input}) {
    std::erase_if(LaneOf(lane), [&](const MSG& m) { return m.hwnd != nullptr && gone(m.hwnd); });
  }
}

void RequestQuit(int exitCode) {
  TheQueue().quitRequested = true;
  TheQueue().quitCode = exitCode;
}

bool TakeQuit(UINT first, UINT last, UINT remove, MSG* out) {
  Queue& queue = TheQueue();
  if (!queue.quitRequested || !InRange(WM_QUIT, first, last)) return false;
  *out = MSG{nullptr, WM_QUIT, (WPARAM)queue.quitCode, 0, MessageTime(), POINT{0, 0}};
  if (remove & PM_REMOVE) queue.quitRequested = false;
  return true;
}
