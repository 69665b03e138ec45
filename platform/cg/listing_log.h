// Shows failed compiles on standard error so a user editing a shader sees why it failed, without
// a repeat in every frame and without noise from a file caught in the middle of a save:
// - a file's failing text is shown once it is stable: when the file was at rest as it was read
//   (unmodified for kAtRestAfter), or once every read of the file, unmodified, has given that
//   same failure for kAtRestAfter (which counts where the modification time cannot: a missing
//   file, a time in the future); a failure still waiting when the process ends is shown then;
// - since the file's last good compile, each distinct failure is shown once (a few recent ones
//   are remembered per file, so switching between broken texts shows each once);
// - once a file whose failure was shown compiles again, one line says so, and from then on its
//   failures are new events, shown again.
// A failure is the source text together with its listing, so an edited include that fails
// differently is a new failure. Programs given as text (an empty name) are stable by nature and
// are shown once per distinct failure.
#pragma once

#include <chrono>
#include <optional>
#include <string>

namespace quenvail::cg {

// A text unchanged for this long is not a file caught in the middle of a save: a save takes a
// fraction of it, while a person takes far longer between saves, and a listing this late still
// shows at once to the eye.
constexpr std::chrono::milliseconds kAtRestAfter{100};

// modified: when the file was last modified, if known; nothing for a program given as text.
void ReportFailedCompile(const std::string& name, const std::string& source,
                         const std::string& listing,
                         std::optional<std::chrono::system_clock::time_point> modified);
void ReportGoodCompile(const std::string& name);

}  // namespace quenvail::cg
