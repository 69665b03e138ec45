#include "regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <utility>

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

// Makes the string `size` long, keeping what it holds; the new bytes are left as they are, since
// a read overwrites them at once.
void GrowTo(std::string& bytes, std::size_t size) {
#ifdef __cpp_lib_string_resize_and_overwrite
  bytes.resize_and_overwrite(size, [](char*, std::size_t n) { return n; });
#else
  bytes.resize(size);
#endif
}

std::uint64_t Word(const char* at) {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

void Mix(std::size_t& hash, std::uint64_t word) {
  hash = (hash ^ word) * 0xff51afd7ed558ccdull;
  hash ^= hash >> 32;
}

}  // namespace

std::size_t ContentHash(std::string_view bytes) {
  constexpr std::size_t kWordsLookedAt = 64;
  std::size_t hash = bytes.size() * 0x9e3779b97f4a7c15ull;
  const std::size_t words = bytes.size() / 8;
  const std::size_t step = words / kWordsLookedAt + 1;
  for (std::size_t i = 0; i < words; i += step) Mix(hash, Word(bytes.data() + 8 * i));
  std::uint64_t tail = 0;  // the last eight bytes, or all there are
  const std::size_t tailSize = std::min<std::size_t>(bytes.size(), 8);
  std::memcpy(&tail, bytes.data() + bytes.size() - tailSize, tailSize);
  Mix(hash, tail);
  return hash;
}

// The room asked for is one byte past the expected size, so a read that does not fill it has met
// the end of a regular file: one read suffices. A read that ends at another size than expected
// (the file being written, or a /proc file that reports no size) goes on until the end, but
// never past limit + 1 bytes.
RegularFile ReadOpenFile(int fd, std::size_t sizeAtOpen, std::size_t limit) {
  RegularFile file;
  std::string bytes;
  std::size_t size = 0;
  std::size_t room = std::min(sizeAtOpen, limit) + 1;
  for (;;) {
    if (size == room) {
      if (size > limit) {
        file.outcome = ReadOutcome::TooLarge;
        return file;
      }
      room = std::min(2 * size, limit + 1);
    }
    GrowTo(bytes, room);
    const std::size_t asked = room - size;
    const ssize_t n = read(fd, bytes.data() + size, asked);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      Unreadable(file);
      return file;
    }
    size += static_cast<std::size_t>(n);
    if (n == 0 || (static_cast<std::size_t>(n) < asked && size == sizeAtOpen)) break;
  }
  bytes.resize(size);
  file.changedWhileRead = size != sizeAtOpen;
  file.hash = ContentHash(bytes);
  file.bytes = std::move(bytes);
  file.outcome = ReadOutcome::Read;
  return file;
}

RegularFile ReadRegularFile(const std::string& path, std::size_t limit) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  RegularFile file;
  if (fd < 0) {
    Unreadable(file);
    return file;
  }
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    Unreadable(file);
  } else {
    const FileType type = TypeOf(info.st_mode);
    if (type == FileType::Regular && static_cast<std::uint64_t>(info.st_size) <= limit)
      file = ReadOpenFile(fd, static_cast<std::size_t>(info.st_size), limit);
    else
      file.outcome = type == FileType::Regular ? ReadOutcome::TooLarge : ReadOutcome::NotRegular;
    file.type = type;
    file.modified = ModifiedAt(info);
  }
  close(fd);
  return file;
}

}  // namespace quenvail::files
