#include "source_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "preprocess.h"

namespace quenvail::cgc {
namespace {

constexpr std::size_t kLimit = PreprocessLimits::kMaxFileBytes;

// What a file that is not a regular one is, for the message that refuses it.
const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISFIFO(mode)) return "is a named pipe, not a regular file";
  if (S_ISCHR(mode)) return "is a character device, not a regular file";
  if (S_ISBLK(mode)) return "is a block device, not a regular file";
  if (S_ISSOCK(mode)) return "is a socket, not a regular file";
  return "is not a regular file";
}

SourceFile Refused(std::string problem) {
  SourceFile file;
  file.problem = std::move(problem);
  return file;
}

SourceFile TooLarge() {
  SourceFile file = Refused("is larger than " + std::to_string(kLimit) + " bytes");
  file.tooLarge = true;
  return file;
}

// Reads a regular file of the reported size; the size may be stale (the file still being
// written), so the read goes on past it, but never past limit + 1 bytes.
SourceFile ReadRegular(int fd, std::size_t reportedSize) {
  if (reportedSize > kLimit) return TooLarge();
  std::string text(reportedSize + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == text.size()) {
      if (size > kLimit) return TooLarge();
      text.resize(std::min(2 * size, kLimit + 1));
    }
    const ssize_t n = read(fd, text.data() + size, text.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refused(std::strerror(errno));
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  text.resize(size);
  SourceFile file;
  file.text = std::move(text);
  return file;
}

std::chrono::system_clock::time_point ModifiedAt(const struct stat& info) {
  using std::chrono::system_clock;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

}  // namespace

SourceFile ReadSourceFile(const std::string& path) {
  // O_NONBLOCK: opening a named pipe with no writer would otherwise wait for one.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return Refused(std::strerror(errno));
  struct stat info {};
  SourceFile file;
  if (fstat(fd, &info) != 0) {
    file = Refused(std::strerror(errno));
  } else {
    file = S_ISREG(info.st_mode) ? ReadRegular(fd, static_cast<std::size_t>(info.st_size))
                                 : Refused(KindOf(info.st_mode));
    file.modified = ModifiedAt(info);
  }
  close(fd);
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
