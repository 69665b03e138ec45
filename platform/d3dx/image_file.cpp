#include "image_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quenvail::d3dx {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a file";
}

class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

FileBytes ReadImageFile(const char* path, std::size_t limit) {
  FileBytes result;
  // Non-blocking, so that a FIFO or a device opens at once and is refused below.
  const Descriptor file(open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (file.get() < 0) {
    result.error = std::strerror(errno);
    return result;
  }
  struct stat status {};
  if (fstat(file.get(), &status) != 0) {
    result.error = std::strerror(errno);
    return result;
  }
  if (!S_ISREG(status.st_mode)) {
    result.error = std::string("not a regular file (") + KindOf(status.st_mode) + ")";
    return result;
  }
  const std::string tooLarge = "larger than " + std::to_string(limit) + " bytes";
  if (static_cast<std::uint64_t>(status.st_size) > limit) {
    result.error = tooLarge;
    return result;
  }
  // The file may grow while it is read: one byte past the limit tells.
  result.bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
  std::size_t filled = 0;
  for (;;) {
    if (filled == result.bytes.size()) {
      if (filled > limit) break;
      result.bytes.resize(std::min(limit + 1, filled * 2));
    }
    const ssize_t got = read(file.get(), result.bytes.data() + filled, result.bytes.size() - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      result.error = std::strerror(errno);
      result.bytes.clear();
      return result;
    }
    if (got == 0) break;
    filled += static_cast<std::size_t>(got);
  }
  if (filled > limit) {
    result.error = tooLarge;
    result.bytes.clear();
    return result;
  }
  result.bytes.resize(filled);
  return result;
}

}  // namespace quenvail::d3dx
