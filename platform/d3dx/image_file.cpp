#include "image_file.h"

#include "regular_file.h"

namespace quenvail::d3dx {
namespace {

const char* KindOf(files::FileType type) {
  switch (type) {
    case files::FileType::Directory: return "a directory";
    case files::FileType::Fifo: return "a FIFO";
    case files::FileType::CharacterDevice: return "a character device";
    case files::FileType::BlockDevice: return "a block device";
    case files::FileType::Socket: return "a socket";
    default: return "not a file";
  }
}

}  // namespace

FileBytes ReadImageFile(const char* path, std::size_t limit) {
  files::RegularFile read = files::ReadRegularFile(path, limit);
  FileBytes result;
  switch (read.outcome) {
    case files::ReadOutcome::Read: result.bytes = std::move(read.bytes); break;
    case files::ReadOutcome::Unreadable: result.error = std::move(read.problem); break;
    case files::ReadOutcome::NotRegular:
      result.error = std::string("not a regular file (") + KindOf(read.type) + ")";
      break;
    case files::ReadOutcome::TooLarge:
      result.error = "larger than " + std::to_string(limit) + " bytes";
      break;
  }
  return result;
}

}  // namespace quenvail::d3dx
