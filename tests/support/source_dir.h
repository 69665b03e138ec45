// Where the repository's own files (media, fixtures, benchmark programs) are, for the tests.
#pragma once

#include <filesystem>

namespace qvtest {

// The source tree this build was configured from.
std::filesystem::path SourceDir();

}  // namespace qvtest
