#include "quenvail/platform_observer.h"

#include <algorithm>
#include <array>
#include <vector>

namespace quenvail {
namespace {

constexpr std::size_t kCalls = static_cast<std::size_t>(Call::Count);

constexpr std::array<std::string_view, kCalls> kNames = {
#define QV_CALL_NAME(name) #name,
    QV_PLATFORM_CALLS(QV_CALL_NAME)
#undef QV_CALL_NAME
};

std::array<std::uint64_t, kCalls> g_counts{};
std::vector<PlatformObserver*> g_observers;

}  // namespace

std::string_view CallName(Call call) {
  const auto index = static_cast<std::size_t>(call);
  return index < kCalls ? kNames[index] : "?";
}

void AddObserver(PlatformObserver* observer) {
  if (observer && std::find(g_observers.begin(), g_observers.end(), observer) == g_observers.end())
    g_observers.push_back(observer);
}

void RemoveObserver(PlatformObserver* observer) { std::erase(g_observers, observer); }

std::uint64_t CallCount(Call call) {
  const auto index = static_cast<std::size_t>(call);
  return index < kCalls ? g_counts[index] : 0;
}

void ReportCall(const CallEvent& event) {
  ++g_counts[static_cast<std::size_t>(event.call)];
  if (g_observers.empty()) return;
  // By index: an observer that adds or removes one while it hears an event stays memory-safe.
  for (std::size_t i = 0; i < g_observers.size(); ++i) g_observers[i]->OnCall(event);
}

void ReportResult(const CallEvent& event) {
  if (g_observers.empty()) return;
  for (std::size_t i = 0; i < g_observers.size(); ++i) g_observers[i]->OnResult(event);
}

}  // namespace quenvail
