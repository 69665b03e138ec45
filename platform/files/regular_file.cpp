#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace quenvail::files {
namespace {

FileType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return FileType::Regular;
  if (S_ISDIR(mode)) return FileType::Directory;
  if (S_ISFIFO(mode)) return FileType::Fifo;
  if (S_ISCHR(mode)) return FileType::CharacterDevice;
  if (S_ISBLK(mode)) return FileType::BlockDevice;
  if (S_ISSOCK(mode)) return FileType::Socket;
  return FileType::Other;
}

std::chrono::system_clock::time_point ModifiedAt(const struct stat& info) {
  using std::chrono::system_clock;
  return system_clock::time_point(std::chrono::duration_cast<system_clock::duration>(
      std::chrono::seconds(info.st_mtim.tv_sec) + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
}

void Unreadable(RegularFile& file) {
  file.outcome = ReadOutcome::Unreadable;
  file.problem = std::strerror(errno);
}

// Reads a regular file of the reported size; the size may be stale (the file still being
// written, or a /proc file that reports none), so the read goes on past it, but never past
// limit + 1 bytes.
void ReadContents(int fd, std::size_t reportedSize, std::size_t limit, RegularFile& file) {
  std::string bytes(reportedSize + 1, '\0');
  std::size_t size = 0;
  for (;;) {
    if (size == bytes.size()) {
      if (size > limit) {
        file.outcome = ReadOutcome::TooLarge;
        return;
      }
      bytes.resize(std::min(2 * size, limit + 1));
    }
    const ssize_t n = read(fd, bytes.data() + size, bytes.size() - size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Unreadable(file);
    if (n == 0) break;
    size += static_cast<std::size_t>(n);
  }
  bytes.resize(size);
  file.bytes = std::move(bytes);
  file.outcome = ReadOutcome::Read;
}

}  // namespace

RegularFile ReadRegularFile(const std::string& path, std::size_t limit) {
  RegularFile file;
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    Unreadable(file);
    return file;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    Unreadable(file);
  } else {
    file.type = TypeOf(info.st_mode);
    file.modified = ModifiedAt(info);
    if (file.type != FileType::Regular)
      file.outcome = ReadOutcome::NotRegular;
    else if (static_cast<std::uint64_t>(info.st_size) > limit)
      file.outcome = ReadOutcome::TooLarge;
    else
      ReadContents(fd, static_cast<std::size_t>(info.st_size), limit, file);
  }
  close(fd);
  return file;
}

}  // namespace quenvail::files
