#include "call_log.h"

#include <algorithm>

namespace qvtest {

using quenvail::Call;

void CallLog::OnCall(const quenvail::CallEvent& event) {
  if (onCall) onCall(event);
  entries_.push_back({event.call, std::string(event.text), event.number});
}

std::vector<Call> CallLog::DeviceCalls() const {
  std::vector<Call> calls;
  for (const Entry& entry : entries_)
    if (entry.call <= Call::Unlock) calls.push_back(entry.call);
  return calls;
}

std::vector<std::string> CallLog::Releases() const {
  std::vector<std::string> releases;
  for (const Entry& entry : entries_)
    if (entry.call == Call::Release)
      releases.push_back(entry.text + " " + std::to_string(entry.number));
  return releases;
}

long CallLog::Count(Call call) const {
  return std::count_if(entries_.begin(), entries_.end(),
                       [call](const Entry& entry) { return entry.call == call; });
}

}  // namespace qvtest
