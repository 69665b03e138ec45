#include "temp_folder.h"

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <utility>

namespace qvtest {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& prefix) {
  std::string pattern = (fs::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (!mkdtemp(pattern.data()))
    throw fs::filesystem_error("cannot make a temporary folder", pattern,
                               std::error_code(errno, std::generic_category()));
  path_ = pattern;
}

TempFolder::~TempFolder() { Remove(); }

TempFolder::TempFolder(TempFolder&& other) noexcept : path_(std::exchange(other.path_, {})) {}

TempFolder& TempFolder::operator=(TempFolder&& other) noexcept {
  if (this != &other) {
    Remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

void TempFolder::Remove() {
  if (path_.empty()) return;
  std::error_code ignored;  // a test may have left it unreadable or gone; nothing to report
  fs::remove_all(path_, ignored);
}

}  // namespace qvtest
