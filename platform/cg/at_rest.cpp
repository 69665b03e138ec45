#include "at_rest.h"

#include <thread>

namespace quenvail::cg {
namespace {

class SystemClock final : public RestClock {
 public:
  std::chrono::system_clock::time_point Now() override { return std::chrono::system_clock::now(); }
  void Sleep(std::chrono::milliseconds time) override { std::this_thread::sleep_for(time); }
};

SystemClock systemClock;
RestClock* currentClock = &systemClock;

}  // namespace

RestClock& TheRestClock() { return *currentClock; }
void SetRestClock(RestClock* clock) { currentClock = clock ? clock : &systemClock; }

bool IsTorn(const cgc::SourceFile& read) {
  return read.changedWhileRead || (read.text && read.text->empty());
}

bool OldEnough(const cgc::SourceFile& read, std::chrono::system_clock::time_point now) {
  return !IsTorn(read) && read.modified && now - *read.modified >= kAtRestAfter;
}

bool SameReading(const cgc::SourceFile& a, const cgc::SourceFile& b) {
  return a.modified == b.modified && a.changedWhileRead == b.changedWhileRead &&
         cgc::SameContent(a, b);
}

}  // namespace quenvail::cg
