#include "quenvail/cgc/source_file.h"

#include "preprocess.h"
#include "regular_file.h"

namespace quenvail::cgc {
namespace {

constexpr std::size_t kLimit = PreprocessLimits::kMaxFileBytes;

// What a file that is not a regular one is, for the message that refuses it.
const char* KindOf(files::FileType type) {
  switch (type) {
    case files::FileType::Directory: return "is a directory";
    case files::FileType::Fifo: return "is a named pipe, not a regular file";
    case files::FileType::CharacterDevice: return "is a character device, not a regular file";
    case files::FileType::BlockDevice: return "is a block device, not a regular file";
    case files::FileType::Socket: return "is a socket, not a regular file";
    default: return "is not a regular file";
  }
}

}  // namespace

SourceFile ReadSourceFile(const std::string& path) {
  files::RegularFile read = files::ReadRegularFile(path, kLimit);
  SourceFile file;
  file.modified = read.modified;
  file.changedWhileRead = read.changedWhileRead;
  file.hash = read.hash;
  switch (read.outcome) {
    case files::ReadOutcome::Read: file.text = std::move(read.bytes); break;
    case files::ReadOutcome::Unreadable: file.problem = std::move(read.problem); break;
    case files::ReadOutcome::NotRegular: file.problem = KindOf(read.type); break;
    case files::ReadOutcome::TooLarge:
      file.problem = "is larger than " + std::to_string(kLimit) + " bytes";
      file.tooLarge = true;
      break;
  }
  return file;
}

bool SameContent(const SourceFile& a, const SourceFile& b) {
  return a.text == b.text && a.problem == b.problem && a.tooLarge == b.tooLarge;
}

std::optional<std::string> IncludedText(const SourceFile& file) {
  if (file.tooLarge) return std::string(kLimit + 1, '\0');
  return file.text;
}

}  // namespace quenvail::cgc
