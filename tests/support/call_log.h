// The platform's calls as an observer hears them, for tests: installed while the log exists.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "quenvail/platform_observer.h"

namespace quenvail {
// Failure messages name the calls.
inline void PrintTo(Call call, std::ostream* out) { *out << CallName(call); }
}  // namespace quenvail

namespace qvtest {

class CallLog : public quenvail::PlatformObserver {
 public:
  struct Entry {
    quenvail::Call call;
    std::string text;  // the event's text, kept
    std::uint32_t number;
  };

  CallLog() { quenvail::AddObserver(this); }
  ~CallLog() override { quenvail::RemoveObserver(this); }
  CallLog(const CallLog&) = delete;
  CallLog& operator=(const CallLog&) = delete;

  // Runs as each call is heard, before it is logged; for reading state mid-frame.
  std::function<void(const quenvail::CallEvent&)> onCall;

  const std::vector<Entry>& Entries() const { return entries_; }
  // The calls of the Direct3D 9 device and its buffers, in order (no Cg, Release or GL work).
  std::vector<quenvail::Call> DeviceCalls() const;
  // Each Release heard, as its object's kind and the references left ("Texture 0").
  std::vector<std::string> Releases() const;
  long Count(quenvail::Call call) const;
  void Clear() { entries_.clear(); }

 private:
  void OnCall(const quenvail::CallEvent& event) override;

  std::vector<Entry> entries_;
};

}  // namespace qvtest
