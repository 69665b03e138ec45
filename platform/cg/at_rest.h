// When a read of a shader file shows the text a person saved, rather than a file caught in the
// middle of a save. Editors save in place (truncate, then write, maybe in parts) or by renaming a
// new file over the old one, or delete and create it again; a frame may read the file at any
// moment of that. A read is torn when it cannot be a saved text: it is empty, or the file's size
// changed while it was read. A read is at rest when it is not torn and either the file was
// unmodified for kAtRestAfter when it was read, or reads of it gave that same reading (bytes,
// refusal and modification time) for kAtRestAfter (which counts where the time cannot: a missing
// file, a time in the future).
#pragma once

#include <chrono>

#include "quenvail/cgc/source_file.h"

namespace quenvail::cg {

// A text unchanged for this long is not a file caught in the middle of a save: a save takes a
// fraction of it, while a person takes far longer between saves, and a listing this late still
// shows at once to the eye.
constexpr std::chrono::milliseconds kAtRestAfter{100};
// How long a compile that failed on a read not at rest reads the file again, at most, waiting for
// it to come to rest or to compile; past that the file is taken to be still in a save.
constexpr std::chrono::milliseconds kSettleWithin{250};
constexpr std::chrono::milliseconds kRereadEvery{2};

// The time and the pause the waiting uses; tests put a clock of their own in its place.
class RestClock {
 public:
  virtual ~RestClock() = default;
  virtual std::chrono::system_clock::time_point Now() = 0;
  virtual void Sleep(std::chrono::milliseconds time) = 0;
};
RestClock& TheRestClock();
void SetRestClock(RestClock* clock);  // null puts the system's back

bool IsTorn(const cgc::SourceFile& read);
// Not torn, and unmodified for kAtRestAfter at `now`.
bool OldEnough(const cgc::SourceFile& read, std::chrono::system_clock::time_point now);
// The same bytes, refusal and modification time.
bool SameReading(const cgc::SourceFile& a, const cgc::SourceFile& b);

}  // namespace quenvail::cg
