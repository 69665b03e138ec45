// Shows compile listings on standard error so a user editing a shader sees why it failed, or what
// the compiler warns of, without a repeat in every frame and without noise from a file caught in
// the middle of a save (at_rest.h says when a read is at rest):
// - a file's failing text is reported only once it is at rest (the compile waits for that), and
//   is shown then;
// - since the file's last good compile, each distinct failure is shown once (a few recent ones
//   are remembered per file, so switching between broken texts shows each once);
// - once a file whose failure was shown compiles again, one line says so, and from then on its
//   failures are new events, shown again;
// - the warnings of a good compile are shown in the same way, once per distinct text (a few
//   recent texts remembered per file), once the text is at rest: at a later read that is, or when
//   the process ends.
// A listing is kept with its source text, so an edited include that fails differently is a new
// one. Programs given as text (an empty name) are at rest by nature.
#pragma once

#include <string>

namespace quenvail::cg {

// A failure of a text at rest.
void ReportFailedCompile(const std::string& name, const std::string& source,
                         const std::string& listing);
// Whether this failure was shown since the file's last good compile.
bool WasListed(const std::string& name, const std::string& source, const std::string& listing);
// listing: the good compile's warnings, empty when there are none.
void ReportGoodCompile(const std::string& name, const std::string& source,
                       const std::string& listing, bool atRest);

}  // namespace quenvail::cg
