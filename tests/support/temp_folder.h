// A private scratch folder: made fresh and empty under the system's temporary folder (TMPDIR),
// removed with everything in it when the object goes.
#pragma once

#include <filesystem>
#include <string>

namespace qvtest {

class TempFolder {
 public:
  // The folder's name starts with the prefix; throws std::filesystem::filesystem_error when
  // no folder can be made.
  explicit TempFolder(const std::string& prefix = "quenvail");
  ~TempFolder();
  TempFolder(TempFolder&& other) noexcept;
  TempFolder& operator=(TempFolder&& other) noexcept;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  void Remove();
  std::filesystem::path path_;
};

}  // namespace qvtest
