// The tick count, the high-resolution counter and Sleep, over the POSIX clocks.
#include <sched.h>
#include <time.h>
#include <windows.h>

#include <cerrno>
#include <cstdint>

namespace {

std::int64_t Nanoseconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The counter counts nanoseconds of the monotonic clock.
constexpr LONGLONG kCounterFrequency = 1'000'000'000;

}  // namespace

// Since boot, suspended time included, as the system's uptime counts it; the DWORD wraps.
DWORD WINAPI GetTickCount(void) { return DWORD(Nanoseconds(CLOCK_BOOTTIME) / 1'000'000); }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (count == nullptr) return FALSE;
  count->QuadPart = Nanoseconds(CLOCK_MONOTONIC);
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (frequency == nullptr) return FALSE;
  frequency->QuadPart = kCounterFrequency;
  return TRUE;
}

// Sleep(0) gives up the rest of the time slice; a signal does not cut a sleep short.
VOID WINAPI Sleep(DWORD milliseconds) {
  if (milliseconds == 0) {
    sched_yield();
    return;
  }
  timespec left{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1'000'000};
  while (nanosleep(&left, &left) != 0 && errno == EINTR) {
  }
}
