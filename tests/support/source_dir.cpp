#include "source_dir.h"

namespace qvtest {

std::filesystem::path SourceDir() { return QV_SOURCE_DIR; }

}  // namespace qvtest
